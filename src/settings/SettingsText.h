#pragma once
// settings.ini's values as the Windows profile functions read them. The file
// is named by its UTF-16 path, so that a folder whose name the ANSI code page
// cannot spell works too; keys and values stay ANSI text in memory.
#include <windows.h>

#include <string>

#include "settings/StoredSettings.h"

// What a file holds, read key by key.
struct SettingsFileText {
  // As the profile functions read them: a missing key gives its default, a
  // face is cut to the 63 bytes of the ANSI functions' 64-byte buffer.
  StoredSettings values;
  // Faces whose text the ANSI code page cannot spell: `values` holds only a
  // likeness of them, and writing that back would destroy the name.
  StoredKeySet unrepresentable;
};

// Reads the file as it stands on disk now.
SettingsFileText ReadSettingsFileText(const wchar_t* path);

// Drops whatever parsed copy of the file the profile functions keep. Wine's
// trusts its copy while the file's time stamp is unchanged, and a file
// replaced (or made anew) within the same clock tick keeps the stamp: its
// next read would give the old text. Elsewhere a harmless call ("flush the
// cache").
void ForgetProfileCopy(const wchar_t* path);
