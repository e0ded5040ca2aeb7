#include "settings/SettingsFile.h"

#include <shlobj.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "host/HostApi.h"
#include "settings/ActiveFontCell.h"
#include "settings/DecimalText.h"
#include "settings/FontActions.h"
#include "settings/FontSettings.h"
#include "settings/SettingsFileLock.h"
#include "settings/WidenFaceName.h"

wchar_t SettingsPath[MAX_PATH];

namespace {

constexpr const wchar_t* kDefaultSection = L"Default";
constexpr const wchar_t* kPresetSections[kPresetCount] = {L"1", L"2", L"3", L"4"};
constexpr const wchar_t* kStandardDialogFaceW = L"MS Shell Dlg";
// A face is read as the ANSI profile functions read it into 64 bytes: at most
// 63 characters are taken, and at most 63 bytes kept.
constexpr DWORD kFaceBufferSize = 64;
constexpr size_t kBoxTextUnits = 512;
// How often work that could not get the file is tried again.
constexpr UINT kRetryMs = 200;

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

void ShowNoFolderError(DWORD error, const std::wstring& folder) {
  ShowSettingsError(L"Error " + DecimalText<wchar_t>(static_cast<int32_t>(error)) +
                    L", Unable to get create settings directory " + folder + L".  Settings cant be saved");
}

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

// Puts the full path of settings.ini in SettingsPath, or shows why it cannot.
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

bool SettingsPathUsable() { return SettingsPath[0] != L'\0'; }

// ---- the file's text: ANSI in memory, UTF-16 at the profile functions ----

std::string ToAnsi(const wchar_t* text, size_t units) {
  if (units == 0) return std::string();
  const int length = static_cast<int>(units);
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string narrow(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, length, narrow.data(), bytes, nullptr, nullptr);
  return narrow;
}

// At most kFaceBufferSize - 1 bytes, never half of a double-byte character.
std::string CutToFaceBuffer(std::string face) {
  const size_t limit = kFaceBufferSize - 1;
  if (face.size() <= limit) return face;
  size_t end = 0;
  while (end < limit) {
    const size_t step = IsDBCSLeadByte(static_cast<BYTE>(face[end])) ? 2 : 1;
    if (end + step > limit) break;
    end += step;
  }
  face.resize(end);
  return face;
}

int32_t ReadInt(const wchar_t* section, const wchar_t* key, int32_t fallback) {
  return static_cast<int32_t>(GetPrivateProfileIntW(section, key, fallback, SettingsPath));
}

std::string ReadFace(const wchar_t* section) {
  wchar_t buffer[kFaceBufferSize] = {};
  GetPrivateProfileStringW(section, L"Face", kStandardDialogFaceW, buffer, kFaceBufferSize, SettingsPath);
  return CutToFaceBuffer(ToAnsi(buffer, wcsnlen(buffer, kFaceBufferSize)));
}

void ReadFont(const wchar_t* section, FontSpec& font, const FontSpec& defaults) {
  font.height = ReadInt(section, L"Height", defaults.height);
  font.width = ReadInt(section, L"Width", defaults.width);
  font.weight = ReadInt(section, L"Weight", defaults.weight);
  font.face = ReadFace(section);
}

// One of the keys that a save writes, and the text it writes there.
struct KeyText {
  const wchar_t* section;
  const wchar_t* key;
  std::wstring text;
};

void AddFont(std::vector<KeyText>& keys, const wchar_t* section, const FontSpec& font) {
  keys.push_back({section, L"Height", DecimalText<wchar_t>(font.height)});
  keys.push_back({section, L"Width", DecimalText<wchar_t>(font.width)});
  keys.push_back({section, L"Weight", DecimalText<wchar_t>(font.weight)});
  // Up to the face's first null, as the profile functions take it.
  keys.push_back({section, L"Face", WidenFaceName(std::string(font.face.c_str()))});
}

// The 21 keys of a save in the order of their writes, a section's keys together.
std::vector<KeyText> SavedKeys() {
  std::vector<KeyText> keys;
  keys.reserve(21);
  keys.push_back({kDefaultSection, L"Mode", DecimalText<wchar_t>(FontSettings.mode.load())});
  AddFont(keys, kDefaultSection, FontSettings.activeFont);
  for (int n = 1; n <= kPresetCount; ++n) AddFont(keys, kPresetSections[n - 1], FontSettings.presets[n - 1]);
  return keys;
}

void Write(const KeyText& key) { WritePrivateProfileStringW(key.section, key.key, key.text.c_str(), SettingsPath); }

bool IsPlainAscii(const std::wstring& text) {
  for (const wchar_t c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

bool SameAsciiLetters(const std::wstring& a, const wchar_t* b) {
  const size_t length = std::wcslen(b);
  if (a.size() != length) return false;
  for (size_t i = 0; i < length; ++i) {
    const auto lower = [](wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A section as the profile functions hold it: each line's name and its value
// as written in the file (quotes kept, none for a line without '='), in file
// order, for the first section of that name.
class HeldSection {
 public:
  explicit HeldSection(const wchar_t* section) {
    // A section longer than this is left unread, and all its keys written.
    constexpr DWORD kLargestRead = 256 * 1024;
    std::vector<wchar_t> buffer(4096);
    DWORD got = 0;
    for (;;) {
      got = GetPrivateProfileSectionW(section, buffer.data(), static_cast<DWORD>(buffer.size()), SettingsPath);
      if (got + 2 < buffer.size()) break;  // the profile functions give size - 2 when cut short
      if (buffer.size() >= kLargestRead) return;
      buffer.resize(buffer.size() * 4);
    }
    for (size_t at = 0; at < got && buffer[at] != L'\0';) {
      const std::wstring line(&buffer[at]);
      at += line.size() + 1;
      const size_t equals = line.find(L'=');
      if (equals == std::wstring::npos)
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
  bool Holds(const wchar_t* key, const std::wstring& text) const {
    if (!read_ || !IsPlainAscii(text)) return false;
    for (const Line& line : lines_) {
      if (!IsPlainAscii(line.name)) return false;
      if (SameAsciiLetters(line.name, key)) return line.name == key && line.hasValue && line.value == text;
    }
    return false;
  }

 private:
  struct Line {
    std::wstring name;
    bool hasValue;
    std::wstring value;
  };
  bool read_ = false;
  std::vector<Line> lines_;
};

// ---- the steps on the file, each run while this instance holds it --------

void WriteAllLocked() {
  for (const KeyText& key : SavedKeys()) Write(key);
}

void WriteBackLocked() {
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

// Whether the settings in memory have met the file in this process: read
// from it, or written to a file that did not exist. Until then they are the
// values at library load and must not be written over a file never read.
bool memoryFromFile = false;

void ReadLocked() {
  memoryFromFile = true;
  if (GetFileAttributesW(SettingsPath) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND) {
    WriteAllLocked();
    return;
  }
  FontSettings.mode.store(ReadInt(kDefaultSection, L"Mode", Normal));
  ReadFont(kDefaultSection, FontSettings.activeFont, FontSpec{0, 0, 0, kStandardDialogFace});
  for (int n = 1; n <= kPresetCount; ++n)
    ReadFont(kPresetSections[n - 1], FontSettings.presets[n - 1], FactoryPresets[n - 1].ToSpec());
  PublishActiveFont();
}

// ---- work that waits for the file ----------------------------------------

bool loadPending = false;       // a load that could not read the file
bool writeBackPending = false;  // ... and it was start-up's
bool savePending = false;       // a save that could not write it
UINT_PTR retryTimer = 0;

void StopRetrying() {
  if (retryTimer != 0) KillTimer(nullptr, retryTimer);
  retryTimer = 0;
}

void RunPendingLocked();

void CALLBACK RetryPendingWork(HWND, UINT, UINT_PTR, DWORD) {
  // Called from the host's message loop: nothing may unwind into it. Work
  // that fails here (out of memory) waits for the next step on the file.
  try {
    if (!SettingsPathUsable()) {
      // A later load failed its set-up: saves write nowhere until one succeeds.
      loadPending = writeBackPending = savePending = false;
      StopRetrying();
      return;
    }
    const SettingsFileLock lock(0);
    if (lock.held()) RunPendingLocked();
  } catch (...) {
  }
}

void RetryLater() {
  if (retryTimer == 0) retryTimer = SetTimer(nullptr, 0, kRetryMs, RetryPendingWork);
}

void RunPendingLocked() {
  StopRetrying();
  if (loadPending) {
    // The file wins over what memory held meanwhile: those were the values at
    // library load, not the user's. A preset applied meanwhile is applied
    // again from the presets just read, and saved.
    loadPending = false;
    savePending = false;
    const bool writeBack = std::exchange(writeBackPending, false);
    ReadLocked();
    if (writeBack) WriteBackLocked();
    const int last = FontSettings.lastPreset;
    if (last >= 1 && last <= kPresetCount) ApplyPreset(last);
  } else if (savePending) {
    savePending = false;
    WriteAllLocked();
  }
}

void Load(bool writeBack) {
  // Any box is shown here, before the file is held.
  if (!SetUpSettingsPath()) return;
  const SettingsFileLock lock;
  if (!lock.held()) {
    // What memory holds stands. Settings that never met the file wait for it.
    if (!memoryFromFile) {
      loadPending = true;
      writeBackPending = writeBackPending || writeBack;
      RetryLater();
    }
    return;
  }
  if (loadPending) {
    writeBackPending = writeBackPending || writeBack;
    RunPendingLocked();
    return;
  }
  // A save still waiting goes out before the file is read back.
  RunPendingLocked();
  ReadLocked();
  if (writeBack) WriteBackLocked();
}

}  // namespace

void LoadSettings() { Load(false); }

void LoadAndWriteBackSettings() { Load(true); }

void SaveSettings() {
  if (!SettingsPathUsable()) return;
  // A load that waits will replace memory anyway: no reason to wait again.
  const SettingsFileLock lock(loadPending ? 0 : kSettingsLockWaitMs);
  if (!lock.held()) {
    if (!loadPending) savePending = true;
    RetryLater();
    return;
  }
  if (loadPending) {
    RunPendingLocked();
    return;
  }
  StopRetrying();
  savePending = false;
  WriteAllLocked();
}
