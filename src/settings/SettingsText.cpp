#include "settings/SettingsText.h"

#include <cwchar>

namespace {

constexpr const wchar_t* kStandardDialogFaceW = L"MS Shell Dlg";
// A face is read as the ANSI profile functions read it into 64 bytes: at most
// 63 characters are taken, and at most 63 bytes kept.
constexpr DWORD kFaceBufferSize = 64;

std::string ToAnsi(const wchar_t* text, size_t units) {
  if (units == 0) return std::string();
  const int length = static_cast<int>(units);
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string narrow(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, length, narrow.data(), bytes, nullptr, nullptr);
  return narrow;
}

std::wstring FromAnsi(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
  if (units <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), units);
  return wide;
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

int32_t ReadNumber(const wchar_t* path, const StoredKey& key, int32_t fallback) {
  return static_cast<int32_t>(GetPrivateProfileIntW(key.section, key.name, fallback, path));
}

// Also tells whether the ANSI text is the file's text, not a likeness of it.
std::string ReadFace(const wchar_t* path, const StoredKey& key, bool& representable) {
  wchar_t buffer[kFaceBufferSize] = {};
  GetPrivateProfileStringW(key.section, key.name, kStandardDialogFaceW, buffer, kFaceBufferSize, path);
  const std::wstring wide(buffer, wcsnlen(buffer, kFaceBufferSize));
  std::string narrow = CutToFaceBuffer(ToAnsi(wide.data(), wide.size()));
  representable = FromAnsi(narrow) == wide;
  return narrow;
}

}  // namespace

void ForgetProfileCopy(const wchar_t* path) { WritePrivateProfileStringW(nullptr, nullptr, nullptr, path); }

SettingsFileText ReadSettingsFileText(const wchar_t* path) {
  ForgetProfileCopy(path);
  SettingsFileText file;
  const StoredSettings defaults = LibraryLoadSettings();
  for (size_t i = 0; i < kStoredKeys.size(); ++i) {
    const StoredKey& key = kStoredKeys[i];
    if (key.field == StoredField::Face) {
      bool representable = true;
      StoredFace(file.values, key) = ReadFace(path, key, representable);
      file.unrepresentable[i] = !representable;
    } else {
      StoredNumber(file.values, key) = ReadNumber(path, key, StoredNumber(defaults, key));
    }
  }
  return file;
}
