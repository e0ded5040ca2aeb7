#include "settings/SettingsBytes.h"

#include <windows.h>

#include <cstring>
#include <type_traits>
#include <vector>

#include "settings/DecimalText.h"
#include "settings/WidenFaceName.h"

namespace {

enum class Encoding { Ansi, Utf8, Utf16Le, Utf16Be };

struct Form {
  Encoding encoding = Encoding::Ansi;
  size_t markBytes = 0;  // the byte-order mark, kept as it is
};

Form FormOf(const std::string& file) {
  const auto starts = [&](const char* mark, size_t size) {
    return file.size() >= size && std::memcmp(file.data(), mark, size) == 0;
  };
  if (starts("\xEF\xBB\xBF", 3)) return Form{Encoding::Utf8, 3};
  if (starts("\xFF\xFE", 2)) return Form{Encoding::Utf16Le, 2};
  if (starts("\xFE\xFF", 2)) return Form{Encoding::Utf16Be, 2};
  return Form{};
}

// Whether ']' may be the second byte of a double-byte character: only in an
// ANSI file under a double-byte code page.
bool DoubleByteCodePage() {
  CPINFO info{};
  return GetCPInfo(CP_ACP, &info) && info.MaxCharSize > 1;
}

template <typename Unit>
unsigned Code(Unit unit) {
  return static_cast<std::make_unsigned_t<Unit>>(unit);
}

bool IsSpace(unsigned code) { return code == ' ' || (code >= '\t' && code <= '\r') || code == 0x1A; }

struct Line {
  enum Kind : unsigned char { Blank, Header, Key };
  size_t begin, end, next;  // its text [begin, end), then its line break up to next
  size_t nameBegin = 0, nameEnd = 0;
  size_t valueBegin = 0, valueEnd = 0;
  Kind kind = Blank;
  bool hasValue = false;
};

constexpr size_t kNone = static_cast<size_t>(-1);
constexpr int kSectionCount = kPresetCount + 1;

// Where the keys and their sections stand in the text.
struct Layout {
  std::vector<Line> lines;
  size_t header[kSectionCount];  // the first line heading each section, or kNone
  size_t last[kSectionCount];    // that section's last line that is not blank
  size_t key[kStoredKeyCount];   // each key's line, or kNone
  size_t lineBreak[2] = {0, 0};  // the first line break in the file: [begin, end)
};

const wchar_t* SectionName(int section) {
  for (const StoredKey& key : kStoredKeys)
    if (key.preset == section) return key.section;
  return L"";
}

// The name [begin, end) as the profile functions compare it: up to a null,
// ignoring the case of ASCII letters. A unit beyond ASCII is no letter of
// ours.
template <typename Unit>
bool NameIs(const Unit* text, size_t begin, size_t end, const wchar_t* name) {
  size_t at = begin;
  for (; at < end && Code(text[at]) != 0; ++at, ++name) {
    const unsigned code = Code(text[at]);
    const auto lower = [](unsigned c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    if (*name == L'\0' || code >= 0x80 || lower(code) != lower(static_cast<unsigned>(*name))) return false;
  }
  return *name == L'\0';
}

template <typename Unit>
size_t LastCloseBracket(const Unit* text, size_t begin, size_t end, bool doubleByte) {
  size_t found = kNone;
  if (doubleByte) {
    for (size_t at = begin; at < end; ++at) {
      if (IsDBCSLeadByte(static_cast<BYTE>(Code(text[at]))) && at + 1 < end) {
        ++at;
        continue;
      }
      if (Code(text[at]) == ']') found = at;
    }
    return found;
  }
  for (size_t at = end; at > begin; --at)
    if (Code(text[at - 1]) == ']') return at - 1;
  return found;
}

template <typename Unit>
void Trim(const Unit* text, size_t& begin, size_t& end) {
  while (begin < end && IsSpace(Code(text[begin]))) ++begin;
  while (end > begin && IsSpace(Code(text[end - 1]))) --end;
}

template <typename Unit>
Line ReadLine(const Unit* text, size_t size, size_t begin, bool doubleByte) {
  Line line{begin, begin, begin};
  while (line.end < size && Code(text[line.end]) != '\r' && Code(text[line.end]) != '\n') ++line.end;
  line.next = line.end;
  if (line.next < size) {
    const bool crlf = Code(text[line.next]) == '\r' && line.next + 1 < size && Code(text[line.next + 1]) == '\n';
    line.next += crlf ? 2 : 1;
  }
  size_t first = line.begin, stop = line.end;
  Trim(text, first, stop);
  if (first == stop) return line;
  if (Code(text[first]) == '[') {
    const size_t close = LastCloseBracket(text, first + 1, stop, doubleByte);
    if (close != kNone) {
      line.kind = Line::Header;
      line.nameBegin = first + 1;
      line.nameEnd = close;
      Trim(text, line.nameBegin, line.nameEnd);
      return line;
    }
  }
  line.kind = Line::Key;
  line.nameBegin = first;
  line.nameEnd = stop;
  for (size_t at = first; at < stop; ++at) {
    if (Code(text[at]) != '=') continue;
    line.nameEnd = at;
    line.hasValue = true;
    line.valueBegin = at + 1;
    line.valueEnd = stop;
    Trim(text, line.valueBegin, line.valueEnd);
    break;
  }
  Trim(text, line.nameBegin, line.nameEnd);
  return line;
}

template <typename Unit>
Layout LayOut(const Unit* text, size_t size, bool doubleByte) {
  Layout layout;
  for (int s = 0; s < kSectionCount; ++s) layout.header[s] = layout.last[s] = kNone;
  for (size_t& key : layout.key) key = kNone;
  int section = -1;  // ours, by index, while in the first section of its name
  for (size_t at = 0; at < size;) {
    const Line line = ReadLine(text, size, at, doubleByte);
    at = line.next;
    if (line.next > line.end && layout.lineBreak[1] == 0) {
      layout.lineBreak[0] = line.end;
      layout.lineBreak[1] = line.next;
    }
    const size_t index = layout.lines.size();
    layout.lines.push_back(line);
    if (line.kind == Line::Header) {
      section = -1;
      for (int s = 0; s < kSectionCount; ++s) {
        if (!NameIs(text, line.nameBegin, line.nameEnd, SectionName(s))) continue;
        if (layout.header[s] == kNone) {
          layout.header[s] = layout.last[s] = index;
          section = s;
        }
        break;
      }
      continue;
    }
    if (line.kind == Line::Blank || section < 0) continue;
    layout.last[section] = index;
    for (size_t k = 0; k < kStoredKeys.size(); ++k)
      if (kStoredKeys[k].preset == section && layout.key[k] == kNone &&
          NameIs(text, line.nameBegin, line.nameEnd, kStoredKeys[k].name))
        layout.key[k] = index;
  }
  return layout;
}

template <typename Unit>
std::basic_string<Unit> Ascii(const wchar_t* text) {
  std::basic_string<Unit> out;
  for (; *text != L'\0'; ++text) out += static_cast<Unit>(*text);
  return out;
}

// The text a save writes for the key, in the file's encoding: "%i" for a
// number, the face up to its first null.
std::string NarrowSaveText(const StoredSettings& values, const StoredKey& key, Encoding encoding) {
  if (key.field != StoredField::Face) return DecimalText<char>(StoredNumber(values, key));
  std::string face(StoredFace(values, key).c_str());
  if (encoding == Encoding::Ansi || face.empty()) return face;
  const std::wstring wide = WidenFaceName(face);
  const int length = static_cast<int>(wide.size());
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

std::wstring WideSaveText(const StoredSettings& values, const StoredKey& key) {
  if (key.field != StoredField::Face) return DecimalText<wchar_t>(StoredNumber(values, key));
  return WidenFaceName(std::string(StoredFace(values, key).c_str()));
}

template <typename Unit>
std::basic_string<Unit> SaveText(const StoredSettings& values, const StoredKey& key, Encoding encoding) {
  if constexpr (std::is_same_v<Unit, char>)
    return NarrowSaveText(values, key, encoding);
  else
    return WideSaveText(values, key);
}

template <typename Unit>
StoredKeySet InSaveForm(const Unit* text, size_t size, const StoredSettings& values, Encoding encoding) {
  const Layout layout = LayOut(text, size, encoding == Encoding::Ansi && DoubleByteCodePage());
  StoredKeySet result;
  for (size_t k = 0; k < kStoredKeys.size(); ++k) {
    if (layout.key[k] == kNone) continue;
    const Line& line = layout.lines[layout.key[k]];
    const std::basic_string<Unit> want = SaveText<Unit>(values, kStoredKeys[k], encoding);
    result[k] = line.hasValue && line.valueEnd - line.valueBegin == want.size() &&
                std::basic_string<Unit>(text + line.valueBegin, want.size()) == want;
  }
  return result;
}

template <typename Unit>
std::basic_string<Unit> SetKeys(const Unit* text, size_t size, const StoredSettings& values, const StoredKeySet& keys,
                                Encoding encoding) {
  const Layout layout = LayOut(text, size, encoding == Encoding::Ansi && DoubleByteCodePage());
  const std::basic_string<Unit> lineBreak =
      layout.lineBreak[1] != 0 ? std::basic_string<Unit>(text + layout.lineBreak[0], text + layout.lineBreak[1])
                               : Ascii<Unit>(L"\r\n");
  const auto newLine = [&](const StoredKey& key, const Unit* name, size_t nameSize) {
    std::basic_string<Unit> line(name, nameSize);
    line += static_cast<Unit>('=');
    line += SaveText<Unit>(values, key, encoding);
    return line;
  };

  // Rewritten lines, and new lines after a line, by line.
  std::vector<std::basic_string<Unit>> rewritten(layout.lines.size());
  std::vector<bool> isRewritten(layout.lines.size(), false);
  std::vector<std::basic_string<Unit>> after(layout.lines.size());
  std::basic_string<Unit> atEnd;
  int openSection = -1;  // the new section being written at the end
  for (size_t k = 0; k < kStoredKeys.size(); ++k) {
    if (!keys[k]) continue;
    const StoredKey& key = kStoredKeys[k];
    const std::basic_string<Unit> name = Ascii<Unit>(key.name);
    if (layout.key[k] != kNone) {
      const Line& line = layout.lines[layout.key[k]];
      size_t nameEnd = line.nameBegin;
      while (nameEnd < line.nameEnd && Code(text[nameEnd]) != 0) ++nameEnd;
      rewritten[layout.key[k]] = newLine(key, text + line.nameBegin, nameEnd - line.nameBegin);
      isRewritten[layout.key[k]] = true;
    } else if (layout.header[key.preset] != kNone) {
      after[layout.last[key.preset]] += newLine(key, name.data(), name.size()) + lineBreak;
    } else {
      if (openSection != key.preset) {
        atEnd += static_cast<Unit>('[');
        atEnd += Ascii<Unit>(key.section);
        atEnd += static_cast<Unit>(']');
        atEnd += lineBreak;
        openSection = key.preset;
      }
      atEnd += newLine(key, name.data(), name.size()) + lineBreak;
    }
  }

  std::basic_string<Unit> out;
  out.reserve(size + atEnd.size() + 256);
  for (size_t i = 0; i < layout.lines.size(); ++i) {
    const Line& line = layout.lines[i];
    if (isRewritten[i])
      out += rewritten[i];
    else
      out.append(text + line.begin, line.end - line.begin);
    out.append(text + line.end, line.next - line.end);
    // The file's last line had no line break: a line written there, or after
    // it, ends with one, as every line the profile functions write does.
    if (line.next == line.end && (isRewritten[i] || !after[i].empty())) out += lineBreak;
    out += after[i];
  }
  if (!atEnd.empty()) {
    if (!out.empty() && Code(out.back()) != '\r' && Code(out.back()) != '\n') out += lineBreak;
    out += atEnd;
  }
  return out;
}

// A UTF-16 body as units, and back; an odd last byte stays where it was.
std::wstring Units(const std::string& file, size_t from, bool bigEndian) {
  std::wstring units((file.size() - from) / 2, L'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    const unsigned char a = static_cast<unsigned char>(file[from + 2 * i]);
    const unsigned char b = static_cast<unsigned char>(file[from + 2 * i + 1]);
    units[i] = static_cast<wchar_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
  }
  return units;
}

void AppendUnits(std::string& bytes, const std::wstring& units, bool bigEndian) {
  for (const wchar_t unit : units) {
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>((unit >> 8) & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
}

}  // namespace

StoredKeySet KeysInSaveForm(const std::string& file, const StoredSettings& values) {
  const Form form = FormOf(file);
  if (form.encoding == Encoding::Ansi || form.encoding == Encoding::Utf8)
    return InSaveForm(file.data() + form.markBytes, file.size() - form.markBytes, values, form.encoding);
  const std::wstring units = Units(file, form.markBytes, form.encoding == Encoding::Utf16Be);
  return InSaveForm(units.data(), units.size(), values, form.encoding);
}

std::string WithKeysSet(const std::string& file, const StoredSettings& values, const StoredKeySet& keys) {
  const Form form = FormOf(file);
  std::string out = file.substr(0, form.markBytes);
  if (form.encoding == Encoding::Ansi || form.encoding == Encoding::Utf8)
    return out + SetKeys(file.data() + form.markBytes, file.size() - form.markBytes, values, keys, form.encoding);
  const bool bigEndian = form.encoding == Encoding::Utf16Be;
  const std::wstring units = Units(file, form.markBytes, bigEndian);
  AppendUnits(out, SetKeys(units.data(), units.size(), values, keys, form.encoding), bigEndian);
  if ((file.size() - form.markBytes) % 2 != 0) out += file.back();
  return out;
}
