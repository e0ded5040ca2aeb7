#pragma once
// WM_COMMAND handling of the settings window.
#include <windows.h>

#include "settings/StoredSettings.h"
#include "ui/SettingsControls.h"

// What the window's owner does once a command has run: CANCEL, and a SAVE
// that stored every field, end the window.
enum class CommandEnd { KeepWindow, CloseWindow };

// What the window's owner hands each command: the window's controls, and
// how to learn, once a command has run a message loop of its own (the font
// chooser's), whether that window is still the settings window, neither
// ended nor replaced by another.
struct CommandWindow {
  SettingsControls controls;
  bool (*isSettingsWindow)(HWND window);
};

// Handles one WM_COMMAND (the dialog procedure reports every one handled).
CommandEnd HandleSettingsCommand(const CommandWindow& window, int controlId, int notification);
// Opens the font chooser for preset n (1 to 4) and copies its answer back.
void ChoosePresetFont(const CommandWindow& window, int n);

// Notes what preset n's controls read as now, right after the window put
// preset n's values in them: a control that still reads so at a save was not
// touched by the user.
void NotePresetShown(const SettingsControls& controls, int n);
// Puts into the presets' untouched controls the values of these keys that
// memory took from the file; a control the user has changed keeps what they
// typed.
void ShowTakenPresetValues(const SettingsControls& controls, const StoredKeySet& keys);
