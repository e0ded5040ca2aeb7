/*
 * Applies one recorded edit to settings the caller owns, changing nothing but the active font.
 */
#include "settings/SettingsEdit.h"

bool SetsWholeActiveFont(const SettingsEdit& edit) { return edit.kind == SettingsEditKind::MakePresetActive; }

void MakeSettingsEdit(const SettingsEdit& edit, StoredSettings& settings) {
  switch (edit.kind) {
    case SettingsEditKind::MakePresetActive:
      // Presets count from 1, so preset 4 copies presets[3].
      if (edit.preset >= 1 && edit.preset <= kPresetCount) settings.activeFont = settings.presets[edit.preset - 1];
      return;
    case SettingsEditKind::ZeroActiveSize:
      settings.activeFont.height = 0;
      settings.activeFont.width = 0;
      settings.activeFont.weight = 0;
      return;
  }
}
