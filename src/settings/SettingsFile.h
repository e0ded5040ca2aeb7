#pragma once
// settings.ini in <local application data>\Harrowfen\Glintwork, read and
// written through the Windows profile functions only. The folder and the file
// are named by their UTF-16 path, so that a folder whose name the ANSI code
// page cannot spell (a user named in another script) works too; keys and
// values stay ANSI text, and the file keeps the bytes that the ANSI profile
// functions give it.
//
// Every host instance of the user's session shares the file: each load (with
// start-up's write-back) and each save is one step with respect to the other
// instances (SettingsFileLock.h). When another instance holds the file longer
// than the user-interface thread may wait, the work is not dropped: it waits
// in memory and a timer of this thread tries again, without waiting, until it
// is done. A load that could not read the file leaves the settings in memory
// as they are and keeps every save from writing them over the file until the
// file has been read.
#include <windows.h>

// The full path of settings.ini once LoadSettings got past the folder set-up;
// empty (not usable) before that and after a failed set-up. MAX_PATH UTF-16
// units with the terminator, the longest path the profile functions take.
extern wchar_t SettingsPath[MAX_PATH];

// Works out the path (creating the two folders when missing), then reads every
// setting, or writes a new file from memory when there is none. May show one
// error box, owned by the host's main window, before it touches the file.
void LoadSettings();
// Start-up: LoadSettings and its write-back in one step, so that no other
// instance writes between the read and the write-back. The write-back makes
// the writes of SaveSettings, in its order, less those that would leave the
// file's text exactly as it is (the key's line already holds that text): a
// file that start-up left complete needs none of them.
void LoadAndWriteBackSettings();
// Writes all 21 keys when SettingsPath is usable; silent on failure.
void SaveSettings();
