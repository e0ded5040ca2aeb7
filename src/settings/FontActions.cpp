#include "settings/FontActions.h"

#include "settings/FontSettings.h"
#include "settings/SettingsFile.h"

void ApplyPreset(int n) {
  // The callers pass 1 to 4 only; anything else would index past the presets.
  if (n < 1 || n > kPresetCount) return;
  // On the preset as the file holds it now: another instance may have
  // changed it since this one last read it.
  SaveSettingsWith(SettingsEdit{[n](StoredSettings& settings) { settings.activeFont = settings.presets[n - 1]; },
                                true});
  FontSettings.lastPreset = n;
}

void ResetFontSize() {
  FontSettings.lastPreset = 0;
  SaveSettingsWith(SettingsEdit{[](StoredSettings& settings) {
                                  FontSpec& active = settings.activeFont;
                                  active.height = 0;
                                  active.width = 0;
                                  active.weight = 0;
                                },
                                false});
}
