#pragma once
// Where settings.ini lives: <local application data>\Harrowfen\Glintwork,
// named by its UTF-16 path so that a folder whose name the ANSI code page
// cannot spell (a user named in another script) works too.
#include <windows.h>

// The full path of settings.ini once the folder set-up succeeded; empty (not
// usable) before that and after a failed set-up. MAX_PATH UTF-16 units with
// the terminator, the longest path the profile functions take.
extern wchar_t SettingsPath[MAX_PATH];

// Finds or creates the two folders and puts the file's path in SettingsPath,
// or shows why it cannot (one error box) and leaves SettingsPath empty.
bool SetUpSettingsPath();

inline bool SettingsPathUsable() { return SettingsPath[0] != L'\0'; }
