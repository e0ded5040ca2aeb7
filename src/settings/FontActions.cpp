#include "settings/FontActions.h"

#include "settings/FontSettings.h"
#include "settings/SettingsFile.h"

namespace {

void MakePresetActive(StoredSettings& settings, int n) { settings.activeFont = settings.presets[n - 1]; }

void ZeroActiveSize(StoredSettings& settings, int) {
  FontSpec& active = settings.activeFont;
  active.height = 0;
  active.width = 0;
  active.weight = 0;
}

}  // namespace

void ApplyPreset(int n) {
  // The callers pass 1 to 4 only; anything else would index past the presets.
  if (n < 1 || n > kPresetCount) return;
  // On the preset as the file holds it now: another instance may have
  // changed it since this one last read it.
  SaveSettingsWith(&MakePresetActive, n, true);
  FontSettings.lastPreset = n;
}

void ResetFontSize() {
  FontSettings.lastPreset = 0;
  SaveSettingsWith(&ZeroActiveSize, 0, false);
}
