#pragma once
// The font names offered in the settings window's face boxes.
#include <windows.h>

#include <string>
#include <vector>

#include "ui/SettingsControls.h"

// Declared in SettingsDialog.h as well: the list outlives every window.
extern std::vector<std::string> FontFamilyList;

// Enumerates the installed fonts on the screen, appends the full names not yet
// listed (vertical "@" variants left out), then sorts the whole list bytewise.
void EnumerateFontFamilies();

// Adds every listed name, in list order, to the four face boxes of the
// settings window, each name to box 1000, 1002, 1004 and 1006 in turn.
void AddFontFamiliesToFaceBoxes(const SettingsControls& controls);
