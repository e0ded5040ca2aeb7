#pragma once
// The font names offered in the settings window's face boxes.
#include <string>
#include <vector>

// Declared in SettingsDialog.h as well: the list outlives every window.
extern std::vector<std::string> FontFamilyList;

// Enumerates the installed fonts on the screen, appends the full names not yet
// listed (vertical "@" variants left out), then sorts the whole list bytewise.
void EnumerateFontFamilies();
