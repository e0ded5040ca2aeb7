#pragma once
// The changes that actions make, as data rather than code: so that one can
// wait for the file, be made again on the presets as the file holds them
// once it can be had, and be kept beside the file past the host's exit
// (SettingsSideFile.h).
#include "settings/SettingsLedger.h"
#include "settings/StoredSettings.h"

enum class SettingsEditKind : int {
  MakePresetActive = 1,  // "Set Font to #n": the active font becomes preset n
  ZeroActiveSize = 2,    // "Reset Font Size": the active height, width and weight 0
};

struct SettingsEdit {
  SettingsEditKind kind = SettingsEditKind::ZeroActiveSize;
  int preset = 0;         // n (1 to 4) for MakePresetActive
  ChangeStamp stamp = 0;  // when the action was made
};

// Whether it sets every field of the active font, so that edits before it
// no longer count.
bool SetsWholeActiveFont(const SettingsEdit& edit);
// Makes it on `settings`; an edit of an unknown kind or preset changes nothing.
void MakeSettingsEdit(const SettingsEdit& edit, StoredSettings& settings);
