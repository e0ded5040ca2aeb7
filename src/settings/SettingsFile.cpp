#include "settings/SettingsFile.h"

#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "settings/WidenFaceName.h"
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

// One of the keys that a save writes, and the text it writes there.
struct KeyText {
  const char* section;
  const char* key;
  std::string text;
};

void AddFont(std::vector<KeyText>& keys, const char* section, const FontSpec& font) {
  keys.push_back({section, "Height", DecimalText<char>(font.height)});
  keys.push_back({section, "Width", DecimalText<char>(font.width)});
  keys.push_back({section, "Weight", DecimalText<char>(font.weight)});
  // Up to the face's first null, as the profile functions take it.
  keys.push_back({section, "Face", std::string(font.face.c_str())});
}

// The 21 keys of a save in the order of their writes, a section's keys together.
std::vector<KeyText> SavedKeys() {
  std::vector<KeyText> keys;
  keys.reserve(21);
  keys.push_back({kDefaultSection, "Mode", DecimalText<char>(FontSettings.mode.load())});
  AddFont(keys, kDefaultSection, FontSettings.activeFont);
  for (int n = 1; n <= kPresetCount; ++n) AddFont(keys, kPresetSections[n - 1], FontSettings.presets[n - 1]);
  return keys;
}

void Write(const KeyText& key) {
  WritePrivateProfileStringA(key.section, key.key, key.text.c_str(), SettingsPath);
}

bool IsPlainAscii(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

bool SameAsciiLetters(const std::string& a, const char* b) {
  const size_t length = std::strlen(b);
  if (a.size() != length) return false;
  for (size_t i = 0; i < length; ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A section as the profile functions hold it: each line's name and its value
// as written in the file (quotes kept, none for a line without '='), in file
// order, for the first section of that name.
class HeldSection {
 public:
  explicit HeldSection(const char* section) {
    // A section longer than this is left unread, and all its keys written.
    constexpr DWORD kLargestRead = 256 * 1024;
    std::vector<char> buffer(4096);
    DWORD got = 0;
    for (;;) {
      got = GetPrivateProfileSectionA(section, buffer.data(), static_cast<DWORD>(buffer.size()), SettingsPath);
      if (got + 2 < buffer.size()) break;  // the profile functions give size - 2 when cut short
      if (buffer.size() >= kLargestRead) return;
      buffer.resize(buffer.size() * 4);
    }
    for (size_t at = 0; at < got && buffer[at] != '\0';) {
      const std::string line(&buffer[at]);
      at += line.size() + 1;
      const size_t equals = line.find('=');
      if (equals == std::string::npos)
        lines_.push_back({line, false, {}});
      else
        lines_.push_back({line.substr(0, equals), true, line.substr(equals + 1)});
    }
    read_ = true;
  }

  // Whether writing this text to this key would leave the file as it is: the
  // first line that the key's name finds (they ignore case) has exactly that
  // name and that text. Names or text beyond plain ASCII, whose case folding
  // and code page conversion could make the profile functions see otherwise,
  // count as not there.
  bool Holds(const char* key, const std::string& text) const {
    if (!read_ || !IsPlainAscii(text)) return false;
    for (const Line& line : lines_) {
      if (!IsPlainAscii(line.name)) return false;
      if (SameAsciiLetters(line.name, key)) return line.name == key && line.hasValue && line.value == text;
    }
    return false;
  }

 private:
  struct Line {
    std::string name;
    bool hasValue;
    std::string value;
  };
  bool read_ = false;
  std::vector<Line> lines_;
};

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
  for (const KeyText& key : SavedKeys()) Write(key);
}

void WriteBackSettings() {
  if (!SettingsPathUsable()) return;
  // Each section is read once, before any of its keys is written; a write
  // changes only its own key's value, so what was read of the others holds.
  std::vector<KeyText> keys = SavedKeys();
  for (size_t first = 0; first < keys.size();) {
    size_t end = first;
    while (end < keys.size() && keys[end].section == keys[first].section) ++end;
    const HeldSection held(keys[first].section);
    for (size_t i = first; i < end; ++i)
      if (!held.Holds(keys[i].key, keys[i].text)) Write(keys[i]);
    first = end;
  }
}
