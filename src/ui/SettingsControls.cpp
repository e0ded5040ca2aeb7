/*
 * Resolves control ids to window handles, stored where later steps index them by mode, preset and
 * field.
 */
#include "ui/SettingsControls.h"

#include "ui/SettingsDialogIds.h"

SettingsControls TakeSettingsControls(HWND window) {
  SettingsControls controls;
  controls.window = window;
  controls.modeButtons[Normal] = GetDlgItem(window, IDC_GW_MODE_NORMAL);
  controls.modeButtons[Allowlist] = GetDlgItem(window, IDC_GW_MODE_ALLOWLIST);
  controls.modeButtons[Blocklist] = GetDlgItem(window, IDC_GW_MODE_BLOCKLIST);
  for (int n = 1; n <= kPresetCount; ++n) {
    // Presets count from 1, slots from 0: n = 4 fills presets[3].
    const PresetControlIds& ids = kPresetControls[n - 1];
    PresetControls& panel = controls.presets[n - 1];
    // Saving and previewing read these by position, so the order must stay.
    panel.numbers[0] = GetDlgItem(window, ids.height);
    panel.numbers[1] = GetDlgItem(window, ids.width);
    panel.numbers[2] = GetDlgItem(window, ids.weight);
    panel.face = GetDlgItem(window, ids.face);
    panel.preview = GetDlgItem(window, ids.preview);
  }
  return controls;
}
