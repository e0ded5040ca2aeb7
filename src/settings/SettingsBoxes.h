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

// Changes could not reach the file, for a while or for now; each box says
// why, as the user can act on it, and that the changes are kept.
// Another program or instance holds the file: they are saved once it is free.
void ShowFileHeldError(DWORD error, const std::wstring& file);
// The disk is full: they are saved once it has room.
void ShowNoRoomError(DWORD error, const std::wstring& file);
// Any other error of the disk: they are saved once it takes them.
void ShowWriteFailedError(DWORD error, const std::wstring& file);
// The file is read-only, as the user made it: they stay for this session and
// are saved at a later change once the file may be written.
void ShowReadOnlyFileError(DWORD error, const std::wstring& file);
// The file's folder takes no new file (a read-only disk or folder).
void ShowReadOnlyFolderError(DWORD error, const std::wstring& file);
// A folder has the file's name: nothing can be read or saved until the file
// is back.
void ShowNotAFileError(DWORD error, const std::wstring& file);
