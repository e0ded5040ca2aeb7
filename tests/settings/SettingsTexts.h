#pragma once
// What the settings tests expect of settings.ini and of the settings error
// boxes, and how they put a file in place for the profile functions.
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "SettingsFiles.h"

namespace settingstest {

struct Font {
  int32_t height, width, weight;
  std::string face;
  bool operator==(const Font&) const = default;
};

struct Settings {
  int32_t mode;
  Font active;
  std::array<Font, 4> presets;
  bool operator==(const Settings&) const = default;
};

// Shows a Settings as the file it would make, in test failures.
void PrintTo(const Settings& s, std::ostream* os);

// The values at library load.
Settings BuiltIn();

// The whole text of a settings file that the profile functions wrote from
// scratch with these values: 21 keys, sections and keys in order.
std::string FileText(const Settings& s);

// The text of box B for a folder path, and of box A.
std::wstring NoFolderText(long error, const std::string& path);
std::wstring NoAppDataText(long error);

// The profile functions of Wine keep a parsed copy of the last files they
// used and trust it while the file's time stamp is unchanged, which a file
// rewritten within the same clock tick defeats. Tests that rewrite the file
// behind the profile functions' back drop that copy first.
void ForgetCachedProfile(const std::string& path);
// Creates the two folders and writes the settings file with this content.
void PutSettingsFile(const std::string& content);
// The bytes that a file of this content holds once the profile functions
// have written all 21 keys of these settings into it, in the order of a save.
// Leaves no settings file behind.
std::string AfterWritingAll21(const std::string& content, const Settings& s);

}  // namespace settingstest

namespace settingstest {

// A settings file as sections of key=value lines, in file order, read as
// the profile functions read it.
struct Section {
  std::string name;
  std::vector<std::pair<std::string, std::string>> keys;
};
std::vector<Section> ParseSections(const std::string& text);

// Whether each of the 21 keys stands exactly once in its section (one of
// each) with these values; empty if so, else what differs. Keys and sections
// of the file's own are let be.
std::string CompareSections(const std::string& text, const Settings& expected);

}  // namespace settingstest
