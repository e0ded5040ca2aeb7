/*
 * Builds the text expected of a settings file, parses such text, and compares a file's content
 * with it. FileText turns a Settings into text, ParseSections turns text into sections of keys,
 * and CompareSections runs both, so that expected and found values meet in the same form.
 * PutSettingsFile and AfterWritingAll21 act on the real file and drop the profile functions'
 * cached copy, as they mix direct file access with profile calls.
 */
#include "SettingsTexts.h"

#include <windows.h>

#include <cctype>

namespace settingstest {

Settings BuiltIn() {
  return Settings{0,
                  {0, 0, 0, "MS Shell Dlg"},
                  {{{-8, 4, 0, "MS Shell Dlg"},
                    {-21, 11, 0, "MS Shell Dlg"},
                    {-27, 14, 0, "MS Shell Dlg"},
                    {-35, 17, 0, "MS Shell Dlg"}}}};
}

namespace {
void AddLine(std::string& text, const char* key, const std::string& value) {
  text += key;
  text += '=';
  text += value;
  text += "\r\n";
}
void AddSection(std::string& text, const std::string& name) {
  text += '[';
  text += name;
  text += "]\r\n";
}
void AddFont(std::string& text, const Font& f) {
  AddLine(text, "Height", std::to_string(f.height));
  AddLine(text, "Width", std::to_string(f.width));
  AddLine(text, "Weight", std::to_string(f.weight));
  AddLine(text, "Face", f.face);
}
}  // namespace

// Default holds Mode and four font keys, and each preset section four more: 1 + 4 + 4 * 4 = 21
// keys. Section n takes presets[n - 1], so section 4 is filled from presets[3].
std::string FileText(const Settings& s) {
  std::string text;
  AddSection(text, "Default");
  AddLine(text, "Mode", std::to_string(s.mode));
  AddFont(text, s.active);
  for (int n = 1; n <= 4; ++n) {
    AddSection(text, std::to_string(n));
    AddFont(text, s.presets[n - 1]);
  }
  return text;
}

void PrintTo(const Settings& s, std::ostream* os) { *os << "\n" << FileText(s); }

// The path is widened one char at a time with no code page conversion, so it must be plain ASCII.
std::wstring NoFolderText(long error, const std::string& path) {
  return L"Error " + std::to_wstring(error) + L", Unable to get create settings directory " +
         std::wstring(path.begin(), path.end()) + L".  Settings cant be saved";
}

std::wstring NoAppDataText(long error) {
  return L"Error " + std::to_wstring(error) + L", Unable to get APPDATA path.  Settings cant be saved";
}

void ForgetCachedProfile(const std::string& path) {
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
}

void PutSettingsFile(const std::string& content) {
  // CreateDirectoryA makes one level per call, hence two calls in this order. A folder that
  // already exists makes its call fail, which is ignored.
  CreateDirectoryA(testsupport::HarrowfenFolder().c_str(), nullptr);
  CreateDirectoryA(testsupport::GlintworkFolder().c_str(), nullptr);
  ForgetCachedProfile(testsupport::SettingsFile());
  testsupport::WriteFile(testsupport::SettingsFile(), content);
}

std::string AfterWritingAll21(const std::string& content, const Settings& s) {
  PutSettingsFile(content);
  const std::string path = testsupport::SettingsFile();
  // FileText lists the keys in the order of a save.
  for (const Section& section : ParseSections(FileText(s)))
    for (const auto& [key, value] : section.keys)
      WritePrivateProfileStringA(section.name.c_str(), key.c_str(), value.c_str(), path.c_str());
  // Dropped before the direct read, so that no cached copy of this file stands between the profile
  // calls above and the bytes taken here.
  ForgetCachedProfile(path);
  const std::string bytes = testsupport::ReadFile(path);
  testsupport::RemoveSettings();
  return bytes;
}

}  // namespace settingstest

namespace settingstest {

std::vector<Section> ParseSections(const std::string& text) {
  // As the profile functions read a file: a line ends at CR, LF or CR LF,
  // white space around it and around a name or value does not count, and a
  // blank line is nobody's.
  const auto trim = [](std::string s) {
    const char* space = " \t\r\n\v\f\x1a";
    const size_t first = s.find_first_not_of(space);
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(space) - first + 1);
  };
  std::vector<Section> sections;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = trim(text.substr(start, end - start));
    // Only a CR LF pair is skipped as two characters. On a last line with no line end, end equals
    // the text's size, so start passes it and the loop stops.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    if (line.empty()) continue;
    // The last bracket closes the name: "[a]b] x" has close = 4 and gives the name "a]b", and what
    // follows the bracket is dropped.
    const size_t close = line.rfind(']');
    if (line.front() == '[' && close != std::string::npos && close > 0) {
      sections.push_back(Section{trim(line.substr(1, close - 1)), {}});
      continue;
    }
    // The first '=' splits a line, so "a=b=c" is key "a" with value "b=c". Keys above the first
    // header go into a section with an empty name.
    const size_t equals = line.find('=');
    if (sections.empty()) sections.push_back(Section{"", {}});
    if (equals == std::string::npos)
      sections.back().keys.emplace_back(line, "");
    else
      sections.back().keys.emplace_back(trim(line.substr(0, equals)), trim(line.substr(equals + 1)));
  }
  return sections;
}

namespace {
std::string Lower(std::string s) {
  for (char& c : s) c = char(tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

std::string CompareSections(const std::string& text, const Settings& expected) {
  // Names compare as the profile functions do, ignoring case; a section that
  // stood in the file before keeps its own key order and any keys of its own.
  const std::vector<Section> found = ParseSections(text);
  for (const Section& w : ParseSections(FileText(expected))) {
    const Section* match = nullptr;
    for (const Section& f : found) {
      if (Lower(f.name) != Lower(w.name)) continue;
      if (match != nullptr) return "section [" + w.name + "] twice";
      match = &f;
    }
    if (match == nullptr) return "no section [" + w.name + "]";
    for (const auto& key : w.keys) {
      int seen = 0;
      for (const auto& k : match->keys)
        if (Lower(k.first) == Lower(key.first)) {
          ++seen;
          // Values compare with case. A second copy of a key with another value is reported here,
          // one with the same value by the count below, as in "[1] Width 2 times".
          if (k.second != key.second) return "[" + w.name + "] " + key.first + "=" + k.second;
        }
      if (seen != 1) return "[" + w.name + "] " + key.first + " " + std::to_string(seen) + " times";
    }
  }
  return "";
}

}  // namespace settingstest
