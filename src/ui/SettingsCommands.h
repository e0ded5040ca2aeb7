#pragma once
// WM_COMMAND handling of the settings window.
#include <windows.h>

#include "ui/SettingsControls.h"

// What the window's owner does once a command has run: CANCEL, and a SAVE
// that stored every field, end the window.
enum class CommandEnd { KeepWindow, CloseWindow };

// Handles one WM_COMMAND (the dialog procedure reports every one handled).
CommandEnd HandleSettingsCommand(const SettingsControls& controls, int controlId, int notification);
// Opens the font chooser for preset n (1 to 4) and copies its answer back.
void ChoosePresetFont(const SettingsControls& controls, int n);
