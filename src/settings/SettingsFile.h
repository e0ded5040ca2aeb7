#pragma once
// settings.ini in <local application data>\Harrowfen\Glintwork, read and
// written through the Windows profile functions only.
#include <windows.h>

// The full path of settings.ini once LoadSettings got past the folder set-up;
// empty (not usable) before that and after a failed set-up.
extern char SettingsPath[MAX_PATH];

// Works out the path (creating the two folders when missing), then reads every
// setting, or writes a new file from memory when there is none. May show one
// error box, owned by the host's main window.
void LoadSettings();
// Writes all 21 keys when SettingsPath is usable; silent on failure.
void SaveSettings();
// Start-up's write-back after LoadSettings: the writes of SaveSettings, in
// its order, less those that would leave the file's text exactly as it is
// (the key's line already holds that text). Each profile call costs a host
// start a fraction of a millisecond, and a file that start-up left complete
// needs none of them.
void WriteBackSettings();
