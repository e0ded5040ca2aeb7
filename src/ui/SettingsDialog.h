#pragma once
// The settings window: one modeless dialog (template 1010) owned by the
// host's main window, created on first use and shown and hidden in turn.
#include <windows.h>

#include <string>
#include <vector>

#include "ui/SettingsControls.h"

constexpr int kSettingsDialogTemplate = 1010;

// Font names offered in the face boxes; kept across windows, never shrinks.
extern std::vector<std::string> FontFamilyList;

// The operation of "Show Font Settings GUI".
void ToggleSettingsWindow();
// Ends the window (and with it its preview fonts).
void CloseSettingsWindow();

INT_PTR CALLBACK SettingsDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The initial fill: the font list into the face boxes, then ShowFontSettings.
void FillSettingsDialog(const SettingsControls& controls);
// The mode button and every preset's fields and face as FontSettings holds them.
void ShowFontSettings(const SettingsControls& controls);
