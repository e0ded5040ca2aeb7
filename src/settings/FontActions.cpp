#include "settings/FontActions.h"

#include <string>

#include "settings/ActiveFontCell.h"
#include "settings/FontSettings.h"
#include "settings/SettingsFile.h"

void ApplyPreset(int n) {
  // The callers pass 1 to 4 only; anything else would index past the presets.
  if (n < 1 || n > kPresetCount) return;
  const FontSpec& preset = FontSettings.presets[n - 1];
  // The face is copied first: it is the one step that can fail (out of
  // memory), and failing there leaves the active font and lastPreset as they
  // were instead of half applied and unpublished.
  std::string face = preset.face;
  FontSpec& active = FontSettings.activeFont;
  active.height = preset.height;
  active.width = preset.width;
  active.weight = preset.weight;
  FontSettings.lastPreset = n;
  active.face.swap(face);
  PublishActiveFont();
  SaveSettings();
}

void ResetFontSize() {
  FontSettings.lastPreset = 0;
  FontSpec& active = FontSettings.activeFont;
  active.height = 0;
  active.width = 0;
  active.weight = 0;
  PublishActiveFont();
  SaveSettings();
}
