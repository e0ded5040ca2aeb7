#pragma once
// The settings file's error boxes, each worded here alone. Every one is
// owned by the host's main window, has the system's default caption, and is
// modal until the user closes it.
#include <windows.h>

#include <string>

// The local application-data folder could not be found.
void ShowNoAppDataError(DWORD error);
// A folder of the settings path can neither be found nor created.
void ShowNoFolderError(DWORD error, const std::wstring& folder);
// Changes could not reach the file for a while: another program or instance
// holds it. They are kept and saved once it is free.
void ShowFileHeldError(DWORD error, const std::wstring& file);
