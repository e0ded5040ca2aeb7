#include "settings/SettingsFolder.h"

#include <shlobj.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "settings/SettingsBoxes.h"

wchar_t SettingsPath[MAX_PATH];

namespace {

bool FitsSettingsPath(const std::wstring& path) { return path.size() < MAX_PATH; }

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Finds or creates one folder of the settings path. A path that would not fit
// in SettingsPath is refused like a folder that cannot be created, never cut.
bool EnsureFolder(const std::wstring& folder) {
  if (!FitsSettingsPath(folder)) {
    ShowNoFolderError(ERROR_FILENAME_EXCED_RANGE, folder);
    return false;
  }
  if (IsFolder(folder)) return true;
  if (CreateDirectoryW(folder.c_str(), nullptr)) return true;
  const DWORD error = GetLastError();
  // Another instance starting at the same moment may have made it meanwhile.
  if (IsFolder(folder)) return true;
  ShowNoFolderError(error, folder);
  return false;
}

}  // namespace

bool SetUpSettingsPath() {
  // Unusable until the folders are in place: a failed set-up must leave no
  // path that a later save could write to.
  SettingsPath[0] = L'\0';
  wchar_t appData[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData) != S_OK) {
    ShowNoAppDataError(GetLastError());
    return false;
  }
  std::wstring path(appData, wcsnlen(appData, MAX_PATH));
  for (const wchar_t* folder : {L"\\Harrowfen", L"\\Glintwork"}) {
    path += folder;
    if (!EnsureFolder(path)) return false;
  }
  path += L"\\settings.ini";
  if (!FitsSettingsPath(path)) {
    ShowNoFolderError(ERROR_FILENAME_EXCED_RANGE, path);
    return false;
  }
  std::memcpy(SettingsPath, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
  return true;
}
