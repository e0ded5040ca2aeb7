#include "settings/SettingsFile.h"

#include <shlobj.h>

#include <cstring>
#include <string>

#include "fonthook/WidenFaceName.h"
#include "host/HostApi.h"
#include "settings/ActiveFontCell.h"
#include "settings/DecimalText.h"
#include "settings/FontSettings.h"

char SettingsPath[MAX_PATH];

namespace {

constexpr const char* kDefaultSection = "Default";
constexpr const char* kPresetSections[kPresetCount] = {"1", "2", "3", "4"};
// GetPrivateProfileStringA takes at most 63 characters of a face.
constexpr DWORD kFaceBufferSize = 64;
constexpr size_t kBoxTextUnits = 512;

// Every settings-file error box: owned by the host's main window, the system's
// default caption, modal until the user closes it.
void ShowSettingsError(const std::wstring& text) {
  wchar_t buffer[kBoxTextUnits];
  const size_t units = text.size() < kBoxTextUnits ? text.size() : kBoxTextUnits - 1;
  std::memcpy(buffer, text.data(), units * sizeof(wchar_t));
  buffer[units] = L'\0';
  MessageBoxW(HostApi.mainWindow, buffer, nullptr, MB_ICONERROR | MB_TOPMOST);
}

void ShowNoAppDataError(DWORD error) {
  ShowSettingsError(L"Error " + DecimalText<wchar_t>(static_cast<int32_t>(error)) +
                    L", Unable to get APPDATA path.  Settings cant be saved");
}

void ShowNoFolderError(DWORD error, const std::string& folder) {
  ShowSettingsError(L"Error " + DecimalText<wchar_t>(static_cast<int32_t>(error)) +
                    L", Unable to get create settings directory " + WidenFaceName(folder) + L".  Settings cant be saved");
}

bool FitsSettingsPath(const std::string& path) { return path.size() < MAX_PATH; }

// Finds or creates one folder of the settings path. A path that would not fit
// in SettingsPath is refused like a folder that cannot be created, never cut.
bool EnsureFolder(const std::string& folder) {
  if (!FitsSettingsPath(folder)) {
    ShowNoFolderError(ERROR_FILENAME_EXCED_RANGE, folder);
    return false;
  }
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
  if (CreateDirectoryA(folder.c_str(), nullptr)) return true;
  ShowNoFolderError(GetLastError(), folder);
  return false;
}

int32_t ReadInt(const char* section, const char* key, int32_t fallback) {
  return static_cast<int32_t>(GetPrivateProfileIntA(section, key, fallback, SettingsPath));
}

std::string ReadFace(const char* section, const char* key) {
  char buffer[kFaceBufferSize] = {};
  GetPrivateProfileStringA(section, key, kStandardDialogFace, buffer, kFaceBufferSize, SettingsPath);
  return std::string(buffer, strnlen(buffer, kFaceBufferSize));
}

void ReadFont(const char* section, FontSpec& font, const FontSpec& defaults) {
  font.height = ReadInt(section, "Height", defaults.height);
  font.width = ReadInt(section, "Width", defaults.width);
  font.weight = ReadInt(section, "Weight", defaults.weight);
  font.face = ReadFace(section, "Face");
}

void WriteInt(const char* section, const char* key, int32_t value) {
  WritePrivateProfileStringA(section, key, DecimalText<char>(value).c_str(), SettingsPath);
}

void WriteFont(const char* section, const FontSpec& font) {
  WriteInt(section, "Height", font.height);
  WriteInt(section, "Width", font.width);
  WriteInt(section, "Weight", font.weight);
  WritePrivateProfileStringA(section, "Face", font.face.c_str(), SettingsPath);
}

bool SettingsPathUsable() { return SettingsPath[0] != '\0'; }

}  // namespace

void LoadSettings() {
  // Unusable until the folders are in place: a failed set-up must leave no
  // path that a later save could write to.
  SettingsPath[0] = '\0';

  char appData[MAX_PATH] = {};
  if (SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData) != S_OK) {
    ShowNoAppDataError(GetLastError());
    return;
  }
  std::string path(appData, strnlen(appData, MAX_PATH));
  for (const char* folder : {"\\Harrowfen", "\\Glintwork"}) {
    path += folder;
    if (!EnsureFolder(path)) return;
  }
  path += "\\settings.ini";
  if (!FitsSettingsPath(path)) {
    ShowNoFolderError(ERROR_FILENAME_EXCED_RANGE, path);
    return;
  }
  std::memcpy(SettingsPath, path.c_str(), path.size() + 1);

  if (GetFileAttributesA(SettingsPath) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND) {
    SaveSettings();
    return;
  }

  FontSettings.mode.store(ReadInt(kDefaultSection, "Mode", Normal));
  ReadFont(kDefaultSection, FontSettings.activeFont, FontSpec{0, 0, 0, kStandardDialogFace});
  for (int n = 1; n <= kPresetCount; ++n)
    ReadFont(kPresetSections[n - 1], FontSettings.presets[n - 1], FactoryPresets[n - 1].ToSpec());
  PublishActiveFont();
}

void SaveSettings() {
  if (!SettingsPathUsable()) return;
  WriteInt(kDefaultSection, "Mode", FontSettings.mode.load());
  WriteFont(kDefaultSection, FontSettings.activeFont);
  for (int n = 1; n <= kPresetCount; ++n) WriteFont(kPresetSections[n - 1], FontSettings.presets[n - 1]);
}
