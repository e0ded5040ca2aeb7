#pragma once
// WM_COMMAND handling of the settings window.
#include <windows.h>

#include "settings/StoredSettings.h"
#include "ui/SettingsControls.h"

// What the window's owner does once a command has run: CANCEL, and a SAVE
// that stored every field, end the window.
enum class CommandEnd { KeepWindow, CloseWindow };

// Handles one WM_COMMAND (the dialog procedure reports every one handled).
CommandEnd HandleSettingsCommand(const SettingsControls& controls, int controlId, int notification);
// Opens the font chooser for preset n (1 to 4) and copies its answer back.
void ChoosePresetFont(const SettingsControls& controls, int n);

// Notes what preset n's controls read as now, right after the window put
// preset n's values in them: a control that still reads so at a save was not
// touched by the user.
void NotePresetShown(const SettingsControls& controls, int n);
// Puts into the presets' untouched controls the values of these keys that
// memory took from the file; a control the user has changed keeps what they
// typed.
void ShowTakenPresetValues(const SettingsControls& controls, const StoredKeySet& keys);
