#include "settings/FontActions.h"

#include "settings/FontSettings.h"
#include "settings/SettingsFile.h"

void ApplyPreset(int n) {
  // The callers pass 1 to 4 only; anything else would index past the presets.
  if (n < 1 || n > kPresetCount) return;
  // On the preset as the file holds it now: another instance may have
  // changed it since this one last read it.
  SaveSettingsWith(SettingsEditKind::MakePresetActive, n);
  FontSettings.lastPreset = n;
}

void ResetFontSize() {
  FontSettings.lastPreset = 0;
  SaveSettingsWith(SettingsEditKind::ZeroActiveSize, 0);
}
