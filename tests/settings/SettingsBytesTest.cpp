// The file's new bytes as the plug-in makes them, against the real profile
// functions on a file of the same content: the same bytes where the profile
// functions leave a file as they found it but for the keys, and everywhere
// the same values read back, for hand-made forms and for thousands of
// generated files. Each case uses a file of its own in the temporary folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <random>

#include "SettingsFiles.h"
#include "SettingsTexts.h"
#include "settings/SettingsBytes.h"

using settingstest::FileText;
using settingstest::Settings;

namespace {

// Copies the test's settings member by member into the plug-in's own type, so that WithKeysSet
// gets the same values the profile functions write. The braces fill FontSpec by position: height,
// width, weight, face.
StoredSettings ToStored(const Settings& s) {
  StoredSettings stored;
  stored.mode = s.mode;
  stored.activeFont = FontSpec{s.active.height, s.active.width, s.active.weight, s.active.face};
  for (int n = 0; n < kPresetCount; ++n) {
    const settingstest::Font& f = s.presets[n];
    stored.presets[n] = FontSpec{f.height, f.width, f.weight, f.face};
  }
  return stored;
}

// Values unlike any default, with faces beyond ASCII (code page 1252).
Settings Values() {
  // The active font equals preset 2, as after applying that preset. A hex escape takes in every
  // hex digit that follows it, so the space after \xe9 also ends the escape.
  return Settings{2,
                  {-19, 9, 500, "Verdana"},
                  {{{-9, 5, 300, "Caf\xe9 Sans"}, {-19, 9, 500, "Verdana"}, {-25, 12, 600, "Tahoma"},
                    {-31, 15, 700, "Courier New"}}}};
}

// The name differs by process, not by object: two of these alive at once in one process would
// share one file, and the first to go would delete it for both.
class ScratchFile {
 public:
  ScratchFile() {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    // GetTempPathW ends its answer with a backslash, so the name follows directly.
    path_ = std::wstring(folder) + L"glintwork-bytes-" + std::to_wstring(GetCurrentProcessId()) + L".ini";
  }
  ~ScratchFile() { DeleteFileW(path_.c_str()); }
  void Put(const std::string& bytes) const {
    // Drops what the profile functions still hold for this path, so that a later read through them
    // takes the new bytes and not those of the previous content.
    Forget();
    testsupport::WriteFile(path_, bytes);
  }
  std::string Bytes() const {
    Forget();
    return testsupport::ReadFile(path_);
  }
  // What the profile functions leave after writing all 21 keys, in the order
  // of a save.
  std::string AfterProfileWrites(const std::string& content, const Settings& s) const {
    Put(content);
    // FileText and ParseSections serve only as the list of sections, keys and values; each key
    // then goes through its own profile call, on top of the content put in place above.
    for (const settingstest::Section& section : settingstest::ParseSections(FileText(s)))
      for (const auto& [key, value] : section.keys)
        WritePrivateProfileStringW(testsupport::WideText(section.name).c_str(), testsupport::WideText(key).c_str(),
                                   testsupport::WideText(value).c_str(), path_.c_str());
    return Bytes();
  }
  // The 21 values as the profile functions read them.
  Settings Read(const std::string& bytes) const {
    Put(bytes);
    // The defaults 12345 and "?" occur nowhere in Values(), so a key that the profile functions
    // fail to find makes the comparison fail instead of passing by chance. A face of 63 characters
    // at two bytes each, with its null, takes 127 of the 130 bytes.
    const auto font = [&](const wchar_t* section) {
      wchar_t face[64] = {};
      GetPrivateProfileStringW(section, L"Face", L"?", face, 64, path_.c_str());
      char narrow[130] = {};
      WideCharToMultiByte(CP_ACP, 0, face, -1, narrow, sizeof narrow, nullptr, nullptr);
      // The profile function returns an unsigned number: a height of -19 arrives as 4294967277,
      // and the cast makes it -19 again.
      return settingstest::Font{int32_t(GetPrivateProfileIntW(section, L"Height", 12345, path_.c_str())),
                                int32_t(GetPrivateProfileIntW(section, L"Width", 12345, path_.c_str())),
                                int32_t(GetPrivateProfileIntW(section, L"Weight", 12345, path_.c_str())), narrow};
    };
    Settings s{int32_t(GetPrivateProfileIntW(L"Default", L"Mode", 12345, path_.c_str())), font(L"Default"), {}};
    const wchar_t* names[] = {L"1", L"2", L"3", L"4"};
    for (int n = 0; n < 4; ++n) s.presets[n] = font(names[n]);
    return s;
  }

 private:
  // With section, key and value all null, the call writes no key and only flushes the cached copy
  // of this file.
  void Forget() const { WritePrivateProfileStringW(nullptr, nullptr, nullptr, path_.c_str()); }
  std::wstring path_;
};

StoredKeySet All() { return StoredKeySet().set(); }

// Each 16-bit unit is written as two bytes behind the byte order mark: "A" (0x41) becomes 41 00 in
// little endian and 00 41 in big endian.
std::string Utf16(const std::string& ansi, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const wchar_t c : testsupport::WideText(ansi)) {
    const char low = char(c & 0xFF), high = char((c >> 8) & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

std::string Utf8(const std::string& ansi) {
  const std::wstring wide = testsupport::WideText(ansi);
  char buffer[8192];
  // The converted text must fit the 8192 bytes: the call returns 0 if it doesn't, and only the
  // mark would be left.
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), buffer, sizeof buffer, nullptr, nullptr);
  return "\xEF\xBB\xBF" + std::string(buffer, size_t(n));
}

// Makes bytes readable in a failure message without losing any difference: the backslash is
// escaped as well, so two texts print alike only if their bytes are equal. A real line break
// follows each \x0a, which lets a failure show the difference line by line.
std::string Printable(const std::string& bytes) {
  std::string out;
  for (const unsigned char c : bytes) {
    char hex[8];
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += char(c);
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
      if (c == '\n') out += "\n";
    }
  }
  return out;
}

// A literal that holds null characters, whole.
template <size_t N>
std::string WithNulls(const char (&text)[N]) {
  // N counts the literal's closing null, hence N - 1. Building the string from the pointer alone
  // would stop at the first null inside the text.
  return std::string(text, N - 1);
}

struct Form {
  const char* name;
  std::string content;
};
// Lets googletest name the form in its output instead of dumping the bytes of the struct.
void PrintTo(const Form& c, std::ostream* os) { *os << c.name; }

const std::string kOwnLines = "; the user's own note\r\n" + FileText(settingstest::BuiltIn()) + "[Elsewhere]\r\nKept=as written\r\n";

// ---- forms the profile functions rewrite only in the keys ------------------

class SameBytesTest : public ::testing::TestWithParam<Form> {};

TEST_P(SameBytesTest, TheBytesAreThoseOfTheProfileFunctions) {
  const ScratchFile file;
  const std::string expected = file.AfterProfileWrites(GetParam().content, Values());
  // Made in memory from the same starting content; the scratch file has no part in it, so the two
  // results come about independently.
  const std::string made = WithKeysSet(GetParam().content, ToStored(Values()), All());
  EXPECT_EQ(Printable(made), Printable(expected));
  // Written again with the same values, nothing moves, and every key is in
  // the form a save writes.
  EXPECT_EQ(WithKeysSet(made, ToStored(Values()), All()), made);
  EXPECT_TRUE(KeysInSaveForm(made, ToStored(Values())).all());
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Forms, SameBytesTest,
    ::testing::Values(
        Form{"Empty", ""}, Form{"Complete", FileText(settingstest::BuiltIn())}, Form{"TheUsersOwnLines", kOwnLines},
        Form{"OnlyPreset1Height", "[1]\r\nHeight=-10\r\n"},
        Form{"SectionsMissingAndOthers", "[2]\r\nHeight=1\r\n[Mine]\r\nA=1\r\n[4]\r\nFace=x\r\n"},
        Form{"NamesInOtherCase", "[default]\r\nMODE=0\r\nheight=0\r\n[3]\r\nfAcE=Arial\r\n"},
        Form{"RepeatedKeysAndSections",
             "[1]\r\nHeight=-9\r\nheight=-10\r\n[Default]\r\nMode=0\r\n[1]\r\nWidth=3\r\n"},
        Form{"NoLineBreakAtTheEnd", "[Default]\r\nMode=0\r\nHeight=0"},
        Form{"NoLineBreakAfterAnotherSection", "[Default]\r\nMode=0\r\n[Mine]\r\nA=1"},
        Form{"CommentsAndNamesWithoutValues", "; top\r\n[1]\r\n; c\r\nNoValue\r\n=v\r\nHeight=5\r\n; tail\r\n"},
        Form{"Utf16LittleEndian", Utf16(kOwnLines, false)}, Form{"Utf16BigEndian", Utf16(kOwnLines, true)},
        Form{"Utf8WithMark", Utf8(kOwnLines)}, Form{"OnlyAUtf16Mark", "\xFF\xFE"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- forms of the user's own: kept, and read back right ---------------------

class OwnFormTest : public ::testing::TestWithParam<Form> {};

// Every value reads back as written; a write of no key leaves every byte, and
// lines that hold none of the keys stay as they were.
TEST_P(OwnFormTest, EveryValueReadsBackAndOtherLinesStay) {
  const ScratchFile file;
  const std::string made = WithKeysSet(GetParam().content, ToStored(Values()), All());
  // Only the values are compared here, as the profile functions read them from the made bytes.
  EXPECT_EQ(file.Read(made), Values()) << Printable(made);
  // An empty key set selects nothing, so the values passed along must have no effect.
  EXPECT_EQ(WithKeysSet(GetParam().content, ToStored(Values()), StoredKeySet()), GetParam().content);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, OwnFormTest,
    ::testing::Values(
        Form{"SpacesAroundNamesAndValues", "[1]\r\n  Height = 5  \r\n\tWidth=\t3\t\r\n"},
        Form{"BlankLines", "\r\n[1]\r\n\r\nHeight=5\r\n\r\n\r\n[2]\r\nWidth=1\r\n\r\n"},
        Form{"UnixLineEnds", "[Default]\nMode=1\n[1]\nHeight=-8\nWidth=4\n[Mine]\nA=1\n"},
        Form{"OldMacLineEnds", "[Default]\rMode=1\r[1]\rHeight=-8\rWidth=4"},
        Form{"MixedLineEnds", "[1]\r\nHeight=5\rWidth=3\n[2]\rA=1"},
        Form{"SpacesInAHeader", "  [ 1 ]  \r\nHeight=5\r\n[\t2\t]\r\nWidth=4\r\n"},
        Form{"TextAfterAHeader", "[1]junk\r\nHeight=5\r\n[2]]\r\nHeight=6\r\n"},
        Form{"AHeaderWithoutItsBracket", "[1\r\nHeight=5\r\n"},
        Form{"NullsInNames", WithNulls("[1]\r\nHei\0ght=5\r\nHeight\0x=6\r\n[2\0x]\r\nWidth=7\r\n")},
        Form{"EndOfFileMarks", "[1]\r\nHeight=5\x1a\r\n\x1a"},
        Form{"QuotedFace", "[1]\r\nFace=\"Arial\"\r\n"},
        Form{"NamesBeyondAscii", "[Default]\r\nHe\xefght=-5\r\nHeight=0\r\n[\xe9]\r\nWidth=1\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- generated files --------------------------------------------------------

std::string Generated(std::mt19937& rng) {
  // Whole headers and key names are among the pieces, so that real sections and keys come up
  // often, between broken brackets, stray line ends and names in other case.
  static const char* const tokens[] = {"[Default]", "[1]", "[2]", "[3]", "[4]", "[", "]", "Mode=", "Height=",
                                       "Width=", "Weight=", "Face=", "=", "\r\n", "\n", "\r", ";", " ", "\t",
                                       "\"", "-", "12", "\x1a", "\xff", "face", "HEIGHT"};
  // Gives 0 to n - 1, so n must be at least 1.
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  std::string content;
  // One file in ten gets a UTF-8 mark (0) and one in ten becomes UTF-16 (1); the rest carry no
  // mark from here.
  const int start = pick(10);
  if (start == 0) content = "\xEF\xBB\xBF";
  // Between 0 and 119 pieces, so an empty file or one with only a mark can come up too.
  const int pieces = pick(120);
  for (int i = 0; i < pieces; ++i) {
    if (pick(100) < 70)
      content += tokens[pick(int(std::size(tokens)))];
    else
      content += char(pick(100) < 5 ? 0 : 0x20 + pick(0x60));
  }
  return start == 1 ? Utf16(content, false) : content;
}

TEST(GeneratedSettingsBytes, EveryValueReadsBackAndAnUnchangedWriteKeepsEveryByte) {
  const ScratchFile file;
  // The fixed seed gives the same files on each run with the same library, so the number in a
  // failure message finds the file again.
  std::mt19937 rng(20260104);
  int failures = 0;
  // Stops early so that one broken rule doesn't flood the log. A single file can fail both checks,
  // so the count can end at 6.
  for (int i = 0; i < 1500 && failures < 5; ++i) {
    const std::string content = Generated(rng);
    const std::string made = WithKeysSet(content, ToStored(Values()), All());
    if (file.Read(made) != Values()) {
      ++failures;
      ADD_FAILURE() << "file " << i << " does not read back:\n" << Printable(content) << "\nmade:\n" << Printable(made)
                    << "\nread:" << ::testing::PrintToString(file.Read(made));
    }
    // The second write starts from the made bytes, not the generated ones: those already hold the
    // values, so any change means that WithKeysSet does not recognise its own output.
    if (WithKeysSet(made, ToStored(Values()), All()) != made) {
      ++failures;
      ADD_FAILURE() << "file " << i << " changes when written again:\n" << Printable(made);
    }
  }
}

}  // namespace
