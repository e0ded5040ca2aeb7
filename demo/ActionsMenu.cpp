/*
 * Lists the host's actions as menu items and passes a chosen item's id back to the host.
 */
#include "ActionsMenu.h"

#include <string>

#include "DemoSupport.h"

namespace demo {

int FillActionsMenu(HMENU menu, const testhost::StandInHost& host) {
  int added = 0;
  for (const testhost::RegisteredAction& action : host.actions) {
    // Skipping id 0 keeps it for the placeholder below.
    if (action.commandId == 0) continue;
    const std::string name = ShownName(action);
    if (AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(action.commandId), name.c_str())) ++added;
  }
  // The placeholder is not counted, so the result stays 0.
  if (added == 0) AppendMenuW(menu, MF_STRING | MF_GRAYED, 0, L"(no actions registered)");
  return added;
}

bool RunMenuCommand(testhost::StandInHost& host, UINT itemId) {
  return host.RunCommand(static_cast<int>(itemId));
}

}  // namespace demo
