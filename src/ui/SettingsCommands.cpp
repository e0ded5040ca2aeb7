#include "ui/SettingsCommands.h"

#include <string>

#include "host/HostApi.h"
#include "settings/DecimalText.h"
#include "settings/FontActions.h"
#include "settings/FontSettings.h"
#include "settings/SettingsFile.h"
#include "ui/FontChooserLibrary.h"
#include "ui/FontChooserRequest.h"
#include "ui/NumberField.h"
#include "ui/PresetPanel.h"
#include "ui/SettingsDialogIds.h"

namespace {

// The number fields of preset n, in the order height, width, weight.
struct NumberFieldIds {
  int ids[3];
};
NumberFieldIds NumberFieldsOf(int n) {
  const PresetControlIds& panel = kPresetControls[n - 1];
  return NumberFieldIds{{panel.height, panel.width, panel.weight}};
}

const char* const kFieldNames[3] = {"Height", "Width", "Weight"};

struct ModeButton {
  int id;
  OverrideMode mode;
};
constexpr ModeButton kModeButtons[] = {
    {IDC_GW_MODE_NORMAL, Normal}, {IDC_GW_MODE_ALLOWLIST, Allowlist}, {IDC_GW_MODE_BLOCKLIST, Blocklist}};

// CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_NOVERTFONTS: screen fonts,
// starting from our LOGFONTA, without vertical fonts and without effects.
constexpr DWORD kChooserFlags = 0x01000041;
constexpr WORD kScreenFontType = 0x2000;

int32_t& NumberOf(FontSpec& preset, int field) {
  return field == 0 ? preset.height : field == 1 ? preset.width : preset.weight;
}

// What each preset's controls read as when the window last put values in
// them. A control that still reads so was not touched by the user: a save
// leaves that value in memory as it is, which may be newer than the window
// (another instance's, taken from the file), and never writes the window's
// older copy back over it.
FontSpec untouched[kPresetCount];

void NoteFieldShown(const PresetControls& panel, int n, int field) {
  int32_t number = 0;
  if (ReadWholeNumber(panel.numbers[field], number)) NumberOf(untouched[n - 1], field) = number;
}

void NoteFaceShown(const PresetControls& panel, int n) { ReadPresetFace(panel.face, untouched[n - 1].face); }

bool FieldUntouched(const PresetControls& panel, int n, int field) {
  int32_t number = 0;
  return ReadWholeNumber(panel.numbers[field], number) && number == NumberOf(untouched[n - 1], field);
}

bool FaceUntouched(const PresetControls& panel, int n) {
  std::string face;
  ReadPresetFace(panel.face, face);
  return face == untouched[n - 1].face;
}

// The preset (1 to 4) whose number field or face box this is; 0 for others.
int PresetOfEditedControl(int controlId) {
  for (int n = 1; n <= kPresetCount; ++n) {
    if (controlId == kPresetControls[n - 1].face) return n;
    for (int id : NumberFieldsOf(n).ids)
      if (controlId == id) return n;
  }
  return 0;
}

// The one place the invalid-field message is worded.
std::string InvalidNumberMessage(int n, int field) {
  return "Invalid whole number for #" + std::to_string(n) + " " + kFieldNames[field] + "!";
}

// And the one place where the font chooser's absence is.
constexpr char kNoFontChooserMessage[] =
    "The font chooser is not available: comdlg32.dll or its ChooseFontA could not be loaded.";

// Every error of the window's commands: owned by the host's main window, not
// by the settings window, and waited for.
void ShowCommandError(const char* text) {
  MessageBoxA(HostApi.mainWindow, text, nullptr, MB_OK | MB_ICONERROR | MB_TOPMOST);
}

void ShowInvalidNumber(int n, int field) { ShowCommandError(InvalidNumberMessage(n, field).c_str()); }

// Refreshes preset n's preview from what its controls hold now; a field
// that is not a whole number leaves the preview as it is. For a choice from
// the face box's list, the face is the chosen item: the box's edit field
// takes the item's text only after the notification.
void PreviewFromControls(const SettingsControls& controls, int n, bool faceChosenFromList) {
  const PresetControls& panel = controls.preset(n);
  int32_t numbers[3] = {};
  for (int field = 0; field < 3; ++field)
    if (!ReadWholeNumber(panel.numbers[field], numbers[field])) return;
  const std::string face = faceChosenFromList ? SelectedFaceText(panel.face) : ReadControlText(panel.face);
  PreviewPreset(controls, n, numbers[0], numbers[1], numbers[2], face);
}

// Puts preset n as it stands in memory into its fields, face box and preview.
void ShowPreset(const SettingsControls& controls, int n) {
  // Copied first: each field's EN_CHANGE re-enters the handler while we fill.
  const FontSpec preset = FontSettings.presets[n - 1];
  ShowPresetValues(controls.preset(n), preset);
  NotePresetShown(controls, n);
  PreviewPreset(controls, n, preset.height, preset.width, preset.weight, preset.face);
}

void ResetPreset(const SettingsControls& controls, int n) {
  FontSettings.presets[n - 1] = FactoryPresets[n - 1].ToSpec();
  ShowPreset(controls, n);
}

void ChangeMode(const SettingsControls& controls, const ModeButton& button) {
  if (SendMessageA(controls.modeButtons[button.mode], BM_GETCHECK, 0, 0) == BST_CHECKED)
    FontSettings.mode.store(button.mode);
}

// Copies the twelve fields and four faces into the presets, then re-applies
// the last preset (or only saves) when every field held a whole number.
// Returns whether it saved.
bool SaveAndApply(const SettingsControls& controls) {
  bool allRead = true;
  for (int n = 1; n <= kPresetCount; ++n) {
    const PresetControls& panel = controls.preset(n);
    FontSpec& preset = FontSettings.presets[n - 1];
    for (int field = 0; field < 3; ++field) {
      int32_t number = 0;
      if (ReadWholeNumber(panel.numbers[field], number)) {
        if (number != NumberOf(untouched[n - 1], field)) NumberOf(preset, field) = number;
        continue;
      }
      allRead = false;
      ShowInvalidNumber(n, field);
      // The settings window stays usable while the box is up. If it was
      // closed meanwhile, its fields are gone: reading on would turn every
      // remaining field into an error and every remaining face into the
      // fallback.
      if (!IsWindow(controls.window)) return false;
    }
    if (!FaceUntouched(panel, n)) ReadPresetFace(panel.face, preset.face);
  }
  if (!allRead) return false;

  const int last = FontSettings.lastPreset;
  if (last >= 1 && last <= kPresetCount)
    ApplyPreset(last);
  else
    SaveSettings();
  // What the fields hold now is what was saved.
  if (IsWindow(controls.window))
    for (int n = 1; n <= kPresetCount; ++n) NotePresetShown(controls, n);
  return true;
}

}  // namespace

void NotePresetShown(const SettingsControls& controls, int n) {
  const PresetControls& panel = controls.preset(n);
  for (int field = 0; field < 3; ++field) NoteFieldShown(panel, n, field);
  NoteFaceShown(panel, n);
}

void ShowTakenPresetValues(const SettingsControls& controls, const StoredKeySet& keys) {
  for (size_t i = 0; i < kStoredKeys.size(); ++i) {
    const StoredKey& key = kStoredKeys[i];
    if (!keys[i] || key.preset == 0) continue;
    const int n = key.preset;
    const PresetControls& panel = controls.preset(n);
    // Copied: each control's change notification re-enters the handler.
    FontSpec preset = FontSettings.presets[n - 1];
    if (key.field == StoredField::Face) {
      if (!FaceUntouched(panel, n)) continue;
      ShowPresetFace(panel.face, preset.face);
      NoteFaceShown(panel, n);
      continue;
    }
    const int field = key.field == StoredField::Height ? 0 : key.field == StoredField::Width ? 1 : 2;
    if (!FieldUntouched(panel, n, field)) continue;
    SetWindowTextA(panel.numbers[field], DecimalText<char>(NumberOf(preset, field)).c_str());
    NoteFieldShown(panel, n, field);
  }
}

void ChoosePresetFont(const CommandWindow& window, int n) {
  const ChooseFontAFn chooseFont = FindChooseFont();
  if (chooseFont == nullptr) {
    ShowCommandError(kNoFontChooserMessage);
    return;
  }
  // Copied: the chooser runs its own message loop, and commands of the
  // settings window (it has no owner to disable) can change the preset meanwhile.
  const FontSpec preset = FontSettings.presets[n - 1];
  // The chooser works in points at its own DPI, the presets in pixels at
  // 96 DPI: that one DPI both ways, wherever the window is.
  const int dpi = FontChooserDpi();
  const LOGFONTA request = FontChooserRequest(preset, dpi);
  LOGFONTA answer = request;

  CHOOSEFONTA chooser{};
  chooser.lStructSize = sizeof(chooser);
  chooser.lpLogFont = &answer;
  chooser.Flags = kChooserFlags;
  chooser.nFontType = kScreenFontType;
  if (!chooseFont(&chooser)) return;

  // Meanwhile the window that asked may have ended (CANCEL, SAVE, the host
  // destroying its main window) and another may have been opened, which
  // reloaded the file. Its answer then belongs to no window: kept in memory,
  // the next save from anywhere would write it.
  if (!window.isSettingsWindow(window.controls.window)) return;

  FontSettings.presets[n - 1] = PresetFromFontChooser(preset, request, answer, dpi);
  ShowPreset(window.controls, n);
}

CommandEnd HandleSettingsCommand(const CommandWindow& window, int controlId, int notification) {
  const SettingsControls& controls = window.controls;
  if (notification == EN_CHANGE || notification == CBN_SELCHANGE) {
    const int n = PresetOfEditedControl(controlId);
    const bool faceChosenFromList = notification == CBN_SELCHANGE && n != 0 && controlId == kPresetControls[n - 1].face;
    if (n != 0) PreviewFromControls(controls, n, faceChosenFromList);
  }

  if (controlId == IDC_GW_CANCEL) return CommandEnd::CloseWindow;
  if (controlId == IDC_GW_SAVE || controlId == IDC_GW_APPLY)
    return SaveAndApply(controls) && controlId == IDC_GW_SAVE ? CommandEnd::CloseWindow : CommandEnd::KeepWindow;
  for (const ModeButton& button : kModeButtons) {
    if (controlId == button.id) {
      ChangeMode(controls, button);
      return CommandEnd::KeepWindow;
    }
  }
  for (int n = 1; n <= kPresetCount; ++n) {
    if (controlId == kPresetControls[n - 1].reset) {
      ResetPreset(controls, n);
      return CommandEnd::KeepWindow;
    }
    if (controlId == kPresetControls[n - 1].chooser) {
      ChoosePresetFont(window, n);
      return CommandEnd::KeepWindow;
    }
  }
  return CommandEnd::KeepWindow;
}
