#pragma once
// WM_COMMAND handling of the settings window.
#include <windows.h>

#include <string>

// Handles one WM_COMMAND; always reports it handled (TRUE).
INT_PTR HandleSettingsCommand(HWND window, int controlId, int notification);
// Opens the font chooser for preset n (1 to 4) and copies its answer back.
void ChoosePresetFont(HWND window, int n);
// Sets face to the face box's text, or "MS Shell Dlg" when it has fewer than
// two characters.
void ReadPresetFace(HWND window, int faceBoxId, std::string& face);
