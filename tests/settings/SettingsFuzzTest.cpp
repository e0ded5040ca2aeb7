// Thousands of generated settings files, from well-formed ones with odd values
// to random bytes: loading never crashes, every value follows the reading
// rules, and the next save writes a well-formed file. The seed is fixed so
// that a failure reproduces; the failing file is printed.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>

#include "SettingsFiles.h"
#include "SettingsTexts.h"
#include "SystemStandIns.h"
#include "host/HostApi.h"
#include "settings/ActiveFontCell.h"
#include "settings/FontSettings.h"
#include "settings/SettingsFile.h"

using settingstest::BuiltIn;
using settingstest::FileText;
using settingstest::Font;
using settingstest::Settings;

namespace {

constexpr uint32_t kSeed = 20261222;
// 2000 files in four shards, each a process of its own, so that no one run
// comes near the time limit on a loaded machine.
constexpr int kShards = 4;
constexpr int kFilesPerShard = 500;

Font ToFont(const FontSpec& f) { return Font{f.height, f.width, f.weight, f.face}; }
FontSpec ToSpec(const Font& f) { return FontSpec{f.height, f.width, f.weight, f.face}; }

Settings InMemory() {
  Settings s{FontSettings.mode.load(), ToFont(FontSettings.activeFont), {}};
  for (int n = 1; n <= kPresetCount; ++n) s.presets[n - 1] = ToFont(FontSettings.presets[n - 1]);
  return s;
}

void SetMemory(const Settings& s) {
  FontSettings.mode = s.mode;
  FontSettings.activeFont = ToSpec(s.active);
  for (int n = 1; n <= kPresetCount; ++n) FontSettings.presets[n - 1] = ToSpec(s.presets[n - 1]);
  PublishActiveFont();
}

Settings Poison() {
  return Settings{9, {1, 2, 3, "Poison"}, {{{4, 5, 6, "P1"}, {7, 8, 9, "P2"}, {10, 11, 12, "P3"}, {13, 14, 15, "P4"}}}};
}

const char* const kSections[5] = {"Default", "1", "2", "3", "4"};
const char* const kFontKeys[4] = {"Height", "Width", "Weight", "Face"};

// The settings as the profile functions give them to anyone who asks with the
// same keys, defaults and face buffer.
Settings ReadDirectly(const std::string& path) {
  const Settings defaults = BuiltIn();
  auto font = [&](const char* section, const Font& d) {
    char face[64];
    GetPrivateProfileStringA(section, "Face", "MS Shell Dlg", face, sizeof face, path.c_str());
    return Font{int32_t(GetPrivateProfileIntA(section, "Height", d.height, path.c_str())),
                int32_t(GetPrivateProfileIntA(section, "Width", d.width, path.c_str())),
                int32_t(GetPrivateProfileIntA(section, "Weight", d.weight, path.c_str())), face};
  };
  Settings s{int32_t(GetPrivateProfileIntA("Default", "Mode", 0, path.c_str())), font("Default", defaults.active), {}};
  for (int n = 1; n <= 4; ++n) s.presets[n - 1] = font(kSections[n], defaults.presets[n - 1]);
  return s;
}

// ---- well-formed files with odd values, and the rules they are read by ----

using Rng = std::mt19937;

int Pick(Rng& rng, int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
bool Chance(Rng& rng, int percent) { return Pick(rng, 100) < percent; }

std::string RandomCase(Rng& rng, std::string s) {
  if (Chance(rng, 70)) return s;
  for (char& c : s) c = char(Chance(rng, 50) ? toupper(c) : tolower(c));
  return s;
}

// An integer value as text and what reading it gives (nullopt: the default).
struct IntValue {
  std::string text;
  std::optional<int32_t> read;
};

IntValue RandomInt(Rng& rng) {
  const uint32_t bits = uint32_t(rng());
  char text[40];
  switch (Pick(rng, 9)) {
    case 0: std::snprintf(text, sizeof text, "%d", int(int32_t(bits))); return {text, int32_t(bits)};
    case 1: std::snprintf(text, sizeof text, "%d", Pick(rng, 201) - 100); return {text, std::stoi(text)};
    case 2: {  // spaces around the number are the profile functions' to strip
      const int v = Pick(rng, 2001) - 1000;
      std::snprintf(text, sizeof text, "  %d ", v);
      return {text, v};
    }
    case 3: std::snprintf(text, sizeof text, Chance(rng, 50) ? "0x%x" : "0x%X", unsigned(bits));
      return {text, int32_t(bits)};
    case 4: return {"abc", 0};
    case 5: {  // digits then junk: the digits count
      const int v = Pick(rng, 100000);
      std::snprintf(text, sizeof text, "%dpx;x=1", v);
      return {text, v};
    }
    case 6: {  // beyond 32 bits: wraps modulo 2^32
      const uint64_t big = (uint64_t(rng()) << 32 | rng()) % 10000000000000000000ull;
      const bool negative = Chance(rng, 50);
      std::snprintf(text, sizeof text, "%s%llu", negative ? "-" : "", static_cast<unsigned long long>(big));
      const uint32_t low = uint32_t(big);
      return {text, int32_t(negative ? uint32_t(0) - low : low)};
    }
    case 7: return {"", std::nullopt};
    default: return {Chance(rng, 50) ? "-" : "--5", 0};
  }
}

// A face as text and what reading it gives.
struct FaceValue {
  std::string text;
  std::string read;
};

FaceValue RandomFace(Rng& rng) {
  const int length = Chance(rng, 10) ? 0 : Chance(rng, 20) ? 60 + Pick(rng, 20) : 1 + Pick(rng, 40);
  std::string face;
  for (int i = 0; i < length; ++i) {
    char c = char(0x21 + Pick(rng, 0x7e - 0x21 + 1));
    if (c == '"' || c == '\'') c = '_';
    if (i > 0 && i + 1 < length && Chance(rng, 10)) c = ' ';
    face += c;
  }
  std::string text = face;
  // Surrounding quotes are stripped. (Wine then keeps only 62 characters of
  // a quoted face of exactly 63, so quoted faces here stay shorter.)
  if (!face.empty() && face.size() < 63 && Chance(rng, 15)) text = Chance(rng, 50) ? "\"" + face + "\"" : "'" + face + "'";
  if (Chance(rng, 15)) text = "  " + text + "\t";
  return {text, face.substr(0, 63)};
}

struct Generated {
  std::string content;
  std::optional<Settings> expected;  // for the well-formed kinds
};

std::string Line(Rng& rng) { return Chance(rng, 80) ? "\r\n" : "\n"; }

std::string ForeignSection(Rng& rng, int i) {
  const char* names[] = {"Defaults", "01", "5", "0", "Glintwork", "S"};
  std::string name = names[Pick(rng, 6)];
  if (name == "S") name += std::to_string(i);
  std::string text = "[" + name + "]" + Line(rng);
  for (int k = 0, n = Pick(rng, 3); k < n; ++k) text += kFontKeys[Pick(rng, 4)] + std::string("=-1") + Line(rng);
  return text;
}

Generated WellFormed(Rng& rng, int sectionCount, size_t hugeLine) {
  Settings expected = BuiltIn();
  std::vector<std::string> blocks;
  for (int s = 0; s < 5; ++s) {
    if (Chance(rng, 15)) continue;  // a missing section: all its keys default
    std::vector<std::string> lines;
    Font& font = s == 0 ? expected.active : expected.presets[s - 1];
    int32_t* numbers[3] = {&font.height, &font.width, &font.weight};
    if (s == 0 && Chance(rng, 85)) {
      const IntValue v = RandomInt(rng);
      if (v.read) expected.mode = *v.read;
      lines.push_back(RandomCase(rng, "Mode") + "=" + v.text);
    }
    for (int k = 0; k < 4; ++k) {
      if (Chance(rng, 15)) continue;  // a missing key: its default
      const std::string key = RandomCase(rng, kFontKeys[k]) + (Chance(rng, 10) ? " " : "");
      if (k < 3) {
        const IntValue v = RandomInt(rng);
        if (v.read) *numbers[k] = *v.read;
        lines.push_back(key + "=" + v.text);
      } else {
        const FaceValue v = RandomFace(rng);
        font.face = v.read;
        lines.push_back(key + "=" + v.text);
      }
    }
    if (Chance(rng, 20)) lines.push_back("Facename=ignored");
    if (Chance(rng, 10)) lines.push_back("; a comment");
    if (s > 0 && Chance(rng, 10)) lines.push_back("Mode=2");  // no Mode key in preset sections
    std::shuffle(lines.begin(), lines.end(), rng);
    std::string block = "[" + RandomCase(rng, kSections[s]) + "]" + Line(rng);
    for (const std::string& l : lines) block += l + Line(rng);
    if (Chance(rng, 10)) block += Line(rng);
    blocks.push_back(block);
  }
  for (int i = 0; i < sectionCount; ++i) blocks.push_back(ForeignSection(rng, i));
  if (hugeLine > 0) {
    // A huge face where one is read, or a huge line of junk elsewhere.
    std::string huge(hugeLine, char('a' + Pick(rng, 26)));
    if (Chance(rng, 50)) {
      expected.presets[1].face = huge.substr(0, 63);
      blocks.erase(std::remove_if(blocks.begin(), blocks.end(),
                                  [](const std::string& b) { return b.rfind("[2]", 0) == 0; }),
                   blocks.end());
      blocks.push_back("[2]\r\nFace=" + huge + "\r\nHeight=-21\r\nWidth=11\r\nWeight=0\r\n");
      expected.presets[1].height = -21;
      expected.presets[1].width = 11;
      expected.presets[1].weight = 0;
    } else {
      blocks.push_back("[Junk]\r\n" + huge + "\r\n");
    }
  }
  std::shuffle(blocks.begin(), blocks.end(), rng);
  std::string content;
  for (const std::string& b : blocks) content += b;
  return {content, expected};
}

// ---- random bytes, laced with the file's own tokens ----

Generated RandomBytes(Rng& rng) {
  static const char* const tokens[] = {"[Default]", "[1]", "[2]", "[3]", "[4]", "[", "]", "Mode=", "Height=",
                                       "Width=", "Weight=", "Face=", "=", "\r\n", "\n", "\r", ";", " ", "\t",
                                       "\"", "-", "0x", "12", "\x1a", "\x00", "\xff", "MS Shell Dlg"};
  std::string content;
  const int starts = Pick(rng, 20);
  if (starts == 0) content = "\xEF\xBB\xBF";  // UTF-8 byte-order mark
  if (starts == 1) content = "\xFF\xFE";      // UTF-16 little-endian mark
  const int pieces = Pick(rng, 400);
  for (int i = 0; i < pieces; ++i) {
    if (Chance(rng, 40)) {
      const char* t = tokens[Pick(rng, int(std::size(tokens)))];
      content += *t != '\0' ? std::string(t) : std::string(1, '\0');
    } else {
      content += char(Pick(rng, 256));
    }
  }
  return {content, std::nullopt};
}

Generated Generate(Rng& rng, int index) {
  if (index % 500 == 7) return WellFormed(rng, 2000 + Pick(rng, 3000), 0);  // thousands of sections
  if (index % 100 == 13) return WellFormed(rng, Pick(rng, 3), 50000 + size_t(Pick(rng, 150000)));  // huge lines
  if (index % 2 == 0) return WellFormed(rng, Pick(rng, 4), 0);
  return RandomBytes(rng);
}

std::string Printable(const std::string& content) {
  std::string out;
  for (unsigned char c : content.substr(0, 600)) {
    char hex[8];
    if (c == '\n') out += "\\n\n";
    else if (c >= 0x20 && c < 0x7f && c != '\\') out += char(c);
    else { std::snprintf(hex, sizeof hex, "\\x%02x", c); out += hex; }
  }
  if (content.size() > 600) out += "... (" + std::to_string(content.size()) + " bytes)";
  return out;
}

// A face as the profile functions store it: without surrounding white space
// (a face cut to 63 characters may end in a space).
std::string Trim(const std::string& face) {
  const char* space = " \t\r\n\v\f\x1a";
  const size_t first = face.find_first_not_of(space);
  if (first == std::string::npos) return "";
  return face.substr(first, face.find_last_not_of(space) - first + 1);
}

// What reading back a face that the save wrote gives: trimmed, and one pair
// of surrounding quotes (double or single) stripped, as in any file written
// by hand.
std::string ReadBack(const std::string& face) {
  const std::string t = Trim(face);
  if (t.size() > 1 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front())
    return t.substr(1, t.size() - 2);
  return t;
}

// Wine's profile functions keep a value's trailing white space when they
// write it but drop it when they re-read the file between two writes, so
// whether a face cut to end in a space keeps it on disk depends on timing.
std::string TrimLineEnds(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r' || c == '\n')
      while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
    out += c;
  }
  return out;
}

Settings MapFaces(Settings s, std::string (*f)(const std::string&)) {
  s.active.face = f(s.active.face);
  for (Font& p : s.presets) p.face = f(p.face);
  return s;
}

bool PublishedIsActive() {
  GdiFontRecord seen{};
  PublishedActiveFont.Read(seen);
  const GdiFontRecord expected = ToGdiFontRecord(FontSettings.activeFont);
  return seen.height == expected.height && seen.width == expected.width && seen.weight == expected.weight &&
         std::wstring(seen.face) == expected.face;
}

// The files go to a folder of their own inside the real local application-data
// folder (SHGetFolderPathW answers with it), one per architecture, so that
// this long run does not hold up the tests that use the user's one settings
// file.
class SettingsFuzz : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { RemoveTree(base); }
  void TearDown() override { RemoveTree(base); }
  static void RemoveTree(const std::string& path) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          RemoveTree(path + "\\" + name);
        else
          DeleteFileA((path + "\\" + name).c_str());
      } while (FindNextFileA(find, &data));
      FindClose(find);
    }
    RemoveDirectoryA(path.c_str());
  }
  const std::string base =
      testsupport::LocalAppData() + (sizeof(void*) == 8 ? "\\GlintworkFuzz64" : "\\GlintworkFuzz32");
};

TEST_P(SettingsFuzz, GeneratedFilesLoadByTheRulesAndSaveWellFormed) {
  ASSERT_TRUE(CreateDirectoryA(base.c_str(), nullptr));
  const std::string folder = base + "\\Harrowfen\\Glintwork";
  const std::string path = folder + "\\settings.ini";
  FakeFolderPath shell(GetModuleHandleW(nullptr), S_OK, 0, base);
  ASSERT_TRUE(shell.active());
  LoadSettings();  // creates the folders
  ASSERT_EQ(std::wstring(SettingsPath), testsupport::WideText(path));
  const int shard = GetParam();
  Rng rng(kSeed + uint32_t(shard));
  int failures = 0;
  int files = 0;
  int wellFormed = 0;
  const DWORD start = GetTickCount();

  for (int i = shard * kFilesPerShard; i < (shard + 1) * kFilesPerShard && failures < 5; ++i) {
    const Generated g = Generate(rng, i);
    settingstest::ForgetCachedProfile(path);
    testsupport::WriteFile(path, g.content);
    SetMemory(Poison());
    FontSettings.lastPreset = 3;

    LoadSettings();
    const Settings loaded = InMemory();
    std::string why;
    if (std::wstring(SettingsPath) != testsupport::WideText(path)) why = "settings path not usable";
    else if (g.expected && loaded != *g.expected) why = "not read by the rules";
    else if (!g.expected && loaded != ReadDirectly(path)) why = "differs from the profile functions";
    else if (FontSettings.lastPreset != 3) why = "lastPreset changed";
    else if (!PublishedIsActive()) why = "published font differs";
    else {
      for (const Font* f : {&loaded.active, &loaded.presets[0], &loaded.presets[1], &loaded.presets[2],
                            &loaded.presets[3]})
        if (f->face.size() > 63) why = "face longer than 63";
    }

    // The saves are checked for a share of the files only: under Wine each
    // key written rewrites the whole file (about 0.7 ms), twenty times the
    // cost of reading one, and writing dominates this test's run time.
    // The next save, over what was there: every value reads back.
    const bool big = g.content.size() > 20000;  // a few a shard: always checked
    if (why.empty() && (i % 16 == 0 || big)) {
      SaveSettings();
      if (ReadDirectly(path) != MapFaces(loaded, ReadBack)) why = "save over the file does not read back";
    }
    // And written from scratch, the file is exactly the 21 keys in order.
    if (why.empty() && (i % 4 == 0 || big)) {
      settingstest::ForgetCachedProfile(path);
      DeleteFileA(path.c_str());
      SaveSettings();
      const std::string written = testsupport::ReadFile(path);
      if (TrimLineEnds(written) != FileText(MapFaces(loaded, Trim)))
        why = "fresh save is not the 21 keys in order:\n" + Printable(written);
    }
    ++files;
    if (g.expected) ++wellFormed;
    if (!why.empty()) {
      ++failures;
      ADD_FAILURE() << "file " << i << ": " << why << "\nloaded:" << ::testing::PrintToString(loaded)
                    << (g.expected ? "\nexpected:" + ::testing::PrintToString(*g.expected) : std::string())
                    << "\ncontent:\n" << Printable(g.content);
    }
  }
  std::printf("shard %d: %d files (%d well-formed) in %lu ms\n", shard, files, wellFormed, GetTickCount() - start);
}

INSTANTIATE_TEST_SUITE_P(Shards, SettingsFuzz, ::testing::Range(0, kShards));

}  // namespace
