#include "host/ActionTable.h"

#include <cstdlib>
#include <new>

#include "host/CommandRegistry.h"
#include "host/RprCommand.h"
#include "settings/FontActions.h"
#include "ui/SettingsDialog.h"

namespace {

void SetFont1(int, void*) { ApplyPreset(1); }
void SetFont2(int, void*) { ApplyPreset(2); }
void SetFont3(int, void*) { ApplyPreset(3); }
void SetFont4(int, void*) { ApplyPreset(4); }
void ResetSize(int, void*) { ResetFontSize(); }
void ShowSettings(int, void*) { ToggleSettingsWindow(); }

struct ActionEntry {
  const char* identifier;
  const char* description;
  ActionFunction function;
};

// Table order is registration order. The strings live as long as the module,
// as the host keeps their addresses.
const ActionEntry kActions[] = {
    {"HFGW_GUI", "Harrowfen's Glintwork: Show Font Settings GUI", &ShowSettings},
    {"HFGW_1", "Harrowfen's Glintwork: Set Font to #1", &SetFont1},
    {"HFGW_2", "Harrowfen's Glintwork: Set Font to #2", &SetFont2},
    {"HFGW_3", "Harrowfen's Glintwork: Set Font to #3", &SetFont3},
    {"HFGW_4", "Harrowfen's Glintwork: Set Font to #4", &SetFont4},
    {"HFGW_RESET", "Harrowfen's Glintwork: Reset Font Size", &ResetSize},
};

}  // namespace

void RegisterActions() {
  for (const ActionEntry& entry : kActions) {
    // Never freed: the host keeps the record, and through it the action, for
    // as long as the module is loaded.
    auto* command = new (std::nothrow) RprCommand();
    if (command == nullptr) continue;
    command->function = entry.function;
    command->context = std::malloc(0);  // the operations read nothing from it
    try {
      RegisterAction(entry.description, entry.identifier, command);
    } catch (const std::bad_alloc&) {
      // Out of memory for the record: this action stays unregistered.
    }
  }
}
