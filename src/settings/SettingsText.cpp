#include "settings/SettingsText.h"

#include <cwchar>
#include <vector>

#include "settings/DecimalText.h"
#include "settings/WidenFaceName.h"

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
  HeldSection(const wchar_t* path, const wchar_t* section) {
    // A section longer than this is left unread, and all its keys written.
    constexpr DWORD kLargestRead = 256 * 1024;
    std::vector<wchar_t> buffer(4096);
    DWORD got = 0;
    for (;;) {
      got = GetPrivateProfileSectionW(section, buffer.data(), static_cast<DWORD>(buffer.size()), path);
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

std::wstring StoredKeyText(const StoredSettings& settings, const StoredKey& key) {
  if (key.field != StoredField::Face) return DecimalText<wchar_t>(StoredNumber(settings, key));
  // Up to the face's first null, as the profile functions take it.
  return WidenFaceName(std::string(StoredFace(settings, key).c_str()));
}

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
  // Each section is read once for the text of its lines.
  for (size_t first = 0; first < kStoredKeys.size();) {
    size_t end = first;
    while (end < kStoredKeys.size() && kStoredKeys[end].section == kStoredKeys[first].section) ++end;
    const HeldSection held(path, kStoredKeys[first].section);
    for (size_t i = first; i < end; ++i)
      file.canonical[i] = held.Holds(kStoredKeys[i].name, StoredKeyText(file.values, kStoredKeys[i]));
    first = end;
  }
  return file;
}

bool WriteStoredKey(const wchar_t* path, const StoredSettings& settings, const StoredKey& key) {
  return WritePrivateProfileStringW(key.section, key.name, StoredKeyText(settings, key).c_str(), path) != FALSE;
}
