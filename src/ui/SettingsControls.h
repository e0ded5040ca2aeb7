#pragma once
// The settings window's controls, looked up once when the window is created
// and handed to every step that reads or writes them. Under Wine each lookup
// by id (GetDlgItem, and with it SendDlgItemMessage and the DlgItemText
// calls) asks the Wine server for the window's children, some 70 us a call:
// paid per font name in the face boxes' fill and per keystroke in the live
// preview, it was most of their cost.
#include <windows.h>

#include "settings/FontSettings.h"

// One preset's panel: the controls its steps touch.
struct PresetControls {
  HWND numbers[3];  // the height, width and weight fields, in that order
  HWND face;        // the face box
  HWND preview;     // the preview label
};

struct SettingsControls {
  HWND window = nullptr;
  // Indexed by OverrideMode: Normal, Allowlist, Blocklist.
  HWND modeButtons[3] = {};
  PresetControls presets[kPresetCount] = {};

  // Preset n (1 to 4).
  const PresetControls& preset(int n) const { return presets[n - 1]; }
};

// Looks each control of the window up once (null for one that is missing).
SettingsControls TakeSettingsControls(HWND window);
