// LoadSettings and SaveSettings against the real profile functions and the
// real local application-data folder of the prefix's user.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <vector>

#include "BoxWatcher.h"
#include "PluginState.h"
#include "SystemStandIns.h"
#include "SettingsFiles.h"
#include "SettingsTexts.h"
#include "host/HostApi.h"
#include "settings/ActiveFontCell.h"
#include "settings/FontActions.h"
#include "settings/FontSettings.h"
#include "settings/SettingsFile.h"

using settingstest::BuiltIn;
using settingstest::FileText;
using settingstest::Font;
using settingstest::Settings;
using testsupport::BoxWatcher;
using testsupport::SeenBox;

namespace {

// Runs the thread's messages (the settings file's retry timer among them) for
// about this long.
void PumpMessagesFor(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < milliseconds) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(10);
  }
}

Font ToFont(const FontSpec& f) { return Font{f.height, f.width, f.weight, f.face}; }
FontSpec ToSpec(const Font& f) { return FontSpec{f.height, f.width, f.weight, f.face}; }

// Takes the live state in the form the expected values have. lastPreset is left out, as it is not
// saved, so tests that care about it check it on their own.
Settings InMemory() {
  Settings s{FontSettings.mode.load(), ToFont(FontSettings.activeFont), {}};
  for (int n = 1; n <= kPresetCount; ++n) s.presets[n - 1] = ToFont(FontSettings.presets[n - 1]);
  return s;
}

void SetMemory(const Settings& s) {
  FontSettings.mode = s.mode;
  FontSettings.activeFont = ToSpec(s.active);
  for (int n = 1; n <= kPresetCount; ++n) FontSettings.presets[n - 1] = ToSpec(s.presets[n - 1]);
  // Readers on other threads see a published copy, not activeFont itself; without this call the
  // copy would still hold the font from before.
  PublishActiveFont();
}

// Values no file default matches, so that a key left unread shows.
Settings Poison() {
  return Settings{9, {1, 2, 3, "Poison"}, {{{4, 5, 6, "P1"}, {7, 8, 9, "P2"}, {10, 11, 12, "P3"}, {13, 14, 15, "P4"}}}};
}


void ExpectPublishedIsActive() {
  GdiFontRecord seen{};
  PublishedActiveFont.Read(seen);
  // The active face may have up to 63 characters after a load, the published one 31, so the
  // expected value is cut the same way before comparing.
  const GdiFontRecord expected = ToGdiFontRecord(FontSettings.activeFont);
  EXPECT_EQ(seen.height, expected.height);
  EXPECT_EQ(seen.width, expected.width);
  EXPECT_EQ(seen.weight, expected.weight);
  EXPECT_EQ(std::wstring(seen.face), std::wstring(expected.face));
}

// The box as seen on screen, and the one call that made it.
void ExpectSettingsBox(const SeenBox& box, const MessageBoxSpy& spy, const std::wstring& text, HWND owner) {
  EXPECT_EQ(box.text, text);
  EXPECT_EQ(box.owner, owner);
  EXPECT_EQ(box.caption, L"Error");  // the system's default caption
  EXPECT_TRUE(box.errorIcon());
  const auto calls = spy.calls();
  // Stops here unless there was exactly one call, since the lines below read calls[0].
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].owner, owner);
  EXPECT_EQ(calls[0].text, text);
  EXPECT_FALSE(calls[0].captionGiven);
  EXPECT_EQ(calls[0].type, UINT(MB_ICONERROR | MB_TOPMOST));
}

// Starts each test with fresh plug-in state, no settings on disk and a real window for the error
// boxes to belong to.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetPluginState();
    testsupport::RemoveSettings();
    // The profile functions can answer from a cached copy, and the text of a file that an earlier
    // test removed must not come back that way.
    settingstest::ForgetCachedProfile(testsupport::SettingsFile());
    // Made without WS_VISIBLE, so it does not appear on screen, but it is a valid owner whose
    // handle the box checks can compare.
    mainWindow = CreateWindowExW(0, L"STATIC", L"host main window", WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(mainWindow, nullptr);
    HostApi.mainWindow = mainWindow;
  }
  void TearDown() override {
    testsupport::RemoveSettings();
    // Cleared before the window is destroyed, so HostApi is not left with a dead handle.
    HostApi.mainWindow = nullptr;
    DestroyWindow(mainWindow);
  }

  HWND mainWindow = nullptr;
  const HMODULE self = GetModuleHandleW(nullptr);
};

// ---- reading ------------------------------------------------------------

struct ReadCase {
  // Becomes the last part of the test's name, so it has to be unique in its list and made of
  // letters and digits.
  const char* name;
  // The bytes of settings.ini before the load.
  std::string content;
  Settings expected;
};
// GoogleTest finds this by overload when it prints a parameter; the short name then stands in its
// output instead of the whole struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// Changes its own copy and returns it. The change is a plain function pointer, so the lambdas
// passed here cannot capture anything.
Settings With(Settings s, void (*change)(Settings&)) {
  change(s);
  return s;
}

// The first 62 characters are letters and digits, so a cut to 63 ends with the '+' after the 9. It
// lives at namespace scope because the lambdas below have to reach it without a capture.
const std::string k70 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-*/()[";

// With(BuiltIn(), ...) spells out just what a file overrides: a key that the file lacks gets its
// built-in default, not the value that memory held before the load.
std::vector<ReadCase> ReadCases() {
  return {
      {"EmptyFile", "", BuiltIn()},
      {"OnlyPreset1Height", "[1]\r\nHeight=-10\r\n", With(BuiltIn(), [](Settings& s) { s.presets[0].height = -10; })},
      {"Face70CharactersIsCutTo63", "[Default]\r\nFace=" + k70 + "\r\n[4]\r\nFace=" + k70 + "\r\n",
       With(BuiltIn(),
            [](Settings& s) {
              // The limit of 63 characters holds for the active face and for a preset's face
              // alike.
              s.active.face = k70.substr(0, 63);
              s.presets[3].face = k70.substr(0, 63);
            })},
      {"Face63IsKept", "[2]\r\nFace=" + k70.substr(0, 63) + "\r\n",
       With(BuiltIn(), [](Settings& s) { s.presets[1].face = k70.substr(0, 63); })},
      {"NoDefaultSection",
       "[1]\r\nHeight=-9\r\nWidth=5\r\nWeight=400\r\nFace=Arial\r\n[2]\r\nHeight=-22\r\nWidth=12\r\nWeight=700\r\n"
       "Face=Tahoma\r\n",
       With(BuiltIn(),
            [](Settings& s) {
              // The active font stays the built-in one: without a [Default] section it is not
              // taken from a preset.
              s.presets[0] = {-9, 5, 400, "Arial"};
              s.presets[1] = {-22, 12, 700, "Tahoma"};
            })},
      {"ModeSevenIsKept", "[Default]\r\nMode=7\r\n", With(BuiltIn(), [](Settings& s) { s.mode = 7; })},
      {"EmptyFaceValueGivesEmptyFace", "[Default]\r\nFace=\r\n[3]\r\nFace=\r\n",
       With(BuiltIn(),
            [](Settings& s) {
              // A Face key with nothing after the sign is an empty face. Numbers differ, as the
              // next case shows: an empty [1] Width gives its default 4, not 0.
              s.active.face = "";
              s.presets[2].face = "";
            })},
      {"EmptyNumberGivesTheDefault", "[Default]\r\nHeight=\r\n[1]\r\nWidth=\r\n", BuiltIn()},
      {"NumberForms",
       "[Default]\r\nMode=-1\r\nHeight= 7\r\nWidth=0x10\r\nWeight=abc\r\n"
       "[1]\r\nHeight=12abc\r\nWidth=99999999999\r\nWeight=-21\r\n"
       "[2]\r\nHeight=2147483648\r\nWidth=-2147483648\r\nWeight=4294967295\r\n",
       With(BuiltIn(),
            [](Settings& s) {
              s.mode = -1;
              // 0x10 is read as hexadecimal, 16, and abc, which has no digits, as 0 and not as an
              // error.
              s.active = {0, 16, 0, "MS Shell Dlg"};
              // The blank in front of the 7 is skipped.
              s.active.height = 7;
              // Reading stops at the first character that is no digit, so 12abc is 12. Too large a
              // number wraps at 32 bits: 99999999999 - 23 * 4294967296 = 1215752191.
              s.presets[0] = {12, int32_t(1215752191), -21, "MS Shell Dlg"};
              // 2147483648 is one more than INT32_MAX and wraps to INT32_MIN; 4294967295 has all
              // 32 bits set and becomes -1.
              s.presets[1] = {INT32_MIN, INT32_MIN, -1, "MS Shell Dlg"};
            })},
      {"NamesIgnoreCase", "[default]\r\nMODE=2\r\nheight=-5\r\n[3]\r\nfAcE=Courier New\r\n",
       With(BuiltIn(),
            [](Settings& s) {
              s.mode = 2;
              s.active.height = -5;
              s.presets[2].face = "Courier New";
            })},
      {"SpacesAndQuotesAroundAFace", "[1]\r\nFace =   Courier New  \r\n[2]\r\nFace=\"Arial\"\r\n",
       With(BuiltIn(),
            [](Settings& s) {
              // Blanks around the value are dropped, the one inside the name stays, and a pair of
              // quotes around the whole value is taken off.
              s.presets[0].face = "Courier New";
              s.presets[1].face = "Arial";
            })},
      {"PresetSectionsHoldNoMode", "[1]\r\nMode=2\r\n", BuiltIn()},
      {"FullFile", FileText(Poison()), Poison()},
      {"OddSpacing",
       "[Default]\r\n  Mode = 2 \r\nHeight =-21\r\n\tWidth=\t11\t\r\n[1]\r\nFace =  Arial  \r\n",
       With(BuiltIn(),
            [](Settings& s) {
              // Blanks and tabs are skipped in front of the key name as well as on both sides of
              // the equals sign.
              s.mode = 2;
              s.active.height = -21;
              s.active.width = 11;
              s.presets[0].face = "Arial";
            })},
      {"TheUsersOwnSectionsKeysAndLines",
       "; kept by hand\r\n[Mine]\r\nA=b\r\n[Default]\r\nMine=1\r\n; a comment\r\nMode=1\r\n\r\nNoValue\r\n"
       "[2]\r\nHeight=-22\r\n[Mine too]\r\n",
       With(BuiltIn(),
            [](Settings& s) {
              // The comments, the foreign sections, the key Mine and the line without an equals
              // sign do not disturb the keys around them.
              s.mode = 1;
              s.presets[1].height = -22;
            })},
      {"CompleteInAnotherOrder",
       "[4]\r\nFace=MS Shell Dlg\r\nWeight=0\r\nWidth=17\r\nHeight=-35\r\n[3]\r\nFace=MS Shell Dlg\r\nWeight=0\r\n"
       "Width=14\r\nHeight=-27\r\n[2]\r\nFace=MS Shell Dlg\r\nWeight=0\r\nWidth=11\r\nHeight=-21\r\n[1]\r\n"
       "Face=MS Shell Dlg\r\nWeight=0\r\nWidth=4\r\nHeight=-8\r\n[Default]\r\nFace=MS Shell Dlg\r\nWeight=0\r\n"
       "Width=0\r\nHeight=0\r\nMode=0\r\n",
       BuiltIn()},
      {"FaceBeyondAscii", "[2]\r\nFace=Caf\xe9\r\n[3]\r\nFace=MS Shell Dlg\r\n",
       With(BuiltIn(), [](Settings& s) { s.presets[1].face = "Caf\xe9"; })},
      {"KeyNameBeyondAscii", "[Default]\r\nHe\xefght=-5\r\nHeight=0\r\n", BuiltIn()},
      {"NoNewlineAtTheEnd", "[Default]\r\nMode=0\r\nHeight=0\r\nWidth=0\r\nWeight=0\r\nFace=MS Shell Dlg",
       BuiltIn()},
      {"UnixLineEnds", "[Default]\nMode=2\n[1]\nHeight=-8\nWidth=4\n", With(BuiltIn(), [](Settings& s) { s.mode = 2; })},
  };
}

class ReadingRulesTest : public SettingsFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadingRulesTest, EveryKeyIsReadOrGetsItsDefault) {
  settingstest::PutSettingsFile(GetParam().content);
  SetMemory(Poison());
  // Not a key of the file, so the load has to leave the 3 alone.
  FontSettings.lastPreset = 3;
  BoxWatcher boxes;
  LoadSettings();
  EXPECT_EQ(InMemory(), GetParam().expected);
  EXPECT_EQ(FontSettings.lastPreset, 3);
  ExpectPublishedIsActive();
  // A load that succeeds leaves the full path here; after a load that found no usable folder the
  // tests further down expect it empty.
  EXPECT_EQ(std::wstring(SettingsPath), testsupport::SettingsFileW());

  // The next save leaves every key in the file, each as it was loaded.
  SaveSettings();
  // Compared section by section and not as one text, because the case files have their own order,
  // comments and extra keys.
  EXPECT_EQ(settingstest::CompareSections(testsupport::ReadFile(testsupport::SettingsFile()), GetParam().expected),
            "");
  EXPECT_TRUE(boxes.Seen().empty());
}

// The last argument names the tests after their cases, as in
// Files/ReadingRulesTest.EveryKeyIsReadOrGetsItsDefault/EmptyFile.
INSTANTIATE_TEST_SUITE_P(Files, ReadingRulesTest, ::testing::ValuesIn(ReadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Every file of the reading rules, and a file that repeats keys and sections
// (read from the first of each; the profile functions leave the others be).
std::vector<ReadCase> WriteBackCases() {
  std::vector<ReadCase> cases = ReadCases();
  // The first Height of the first [1] section counts, -9, and not -10 or -8. Width=3 stands in a
  // second [1] section and is not reached, so the width stays at its default 4.
  cases.push_back({"RepeatedKeysAndSections",
                   "[1]\r\nHeight=-9\r\nheight=-10\r\nHeight=-8\r\n[Default]\r\nMode=0\r\n[1]\r\nWidth=3\r\n",
                   With(BuiltIn(), [](Settings& s) { s.presets[0].height = -9; })});
  return cases;
}

class WriteBackBytesTest : public SettingsFileTest, public ::testing::WithParamInterface<ReadCase> {};

// Start-up's write-back leaves the file byte for byte as a save of all 21
// keys after the same load leaves it, writing fewer keys where it can.
TEST_P(WriteBackBytesTest, LeavesTheBytesThatAFullSaveLeaves) {
  settingstest::PutSettingsFile(GetParam().content);
  LoadSettings();
  SaveSettings();
  const std::string afterFullSave = testsupport::ReadFile(testsupport::SettingsFile());

  settingstest::PutSettingsFile(GetParam().content);
  WriteCounter writes(self);
  ASSERT_TRUE(writes.active());
  LoadAndWriteBackSettings();
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), afterFullSave);
  EXPECT_LE(writes.writes(), 1);  // the new bytes in one write, or none
  EXPECT_EQ(InMemory(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Files, WriteBackBytesTest, ::testing::ValuesIn(WriteBackCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The key lines of `after` that `before` does not hold: the keys a write
// added or rewrote.
int NewKeyLines(const std::string& before, const std::string& after) {
  const auto lines = [](const std::string& text) {
    std::vector<std::string> found;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find("\r\n", at);
      if (end == std::string::npos) end = text.size();
      found.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return found;
  };
  std::vector<std::string> old = lines(before);
  int added = 0;
  for (const std::string& line : lines(after)) {
    if (line.empty() || line[0] == '[') continue;
    const auto match = std::find(old.begin(), old.end(), line);
    if (match != old.end())
      old.erase(match);
    else
      ++added;
  }
  return added;
}

// Which keys the write-back writes: none where the file already holds each
// key's text (white space and the case of names aside), only the missing or
// differing ones elsewhere, all in one write of the file.
struct WriteBackCase {
  const char* name;
  std::string content;
  // How many of the 21 keys the write-back is expected to write.
  int writes;
};
void PrintTo(const WriteBackCase& c, std::ostream* os) { *os << c.name; }

class WriteBackTest : public SettingsFileTest, public ::testing::WithParamInterface<WriteBackCase> {};

TEST_P(WriteBackTest, WritesOnlyTheKeysWhoseTextDiffers) {
  settingstest::PutSettingsFile(GetParam().content);
  WriteCounter writes(self);
  ASSERT_TRUE(writes.active());
  LoadAndWriteBackSettings();
  const Settings loaded = InMemory();
  const std::string after = testsupport::ReadFile(testsupport::SettingsFile());
  EXPECT_EQ(NewKeyLines(GetParam().content, after), GetParam().writes) << after;
  EXPECT_EQ(writes.writes(), GetParam().writes > 0 ? 1 : 0);
  EXPECT_EQ(settingstest::CompareSections(after, loaded), "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, WriteBackTest,
    ::testing::Values(WriteBackCase{"Complete", FileText(Poison()), 0},
                      WriteBackCase{"CompleteWithTheUsersOwnKeys",
                                    "[Mine]\r\nA=1\r\n" + FileText(BuiltIn()) + "[Yours]\r\nB=2\r\n", 0},
                      WriteBackCase{"Empty", "", 21},
                      WriteBackCase{"OnlyPreset1Height", "[1]\r\nHeight=-10\r\n", 20},
                      // Read as 16 and as 0: written as they are read.
                      WriteBackCase{"HexAndWords", "[Default]\r\nWidth=0x10\r\nWeight=bold\r\n", 21},
                      // The profile functions take the quotes off; the file keeps them.
                      WriteBackCase{"QuotedFace", FileText(With(BuiltIn(), [](Settings& s) { s.active.face = "\"Arial\""; })),
                                    1},
                      // The names keep their spelling, as the profile functions keep it.
                      WriteBackCase{"OtherKeyCase",
                                    "[Default]\r\nmode=0\r\nHEIGHT=0\r\nWidth=0\r\nWeight=0\r\nFace=MS Shell Dlg\r\n",
                                    16},
                      WriteBackCase{"SpacesAroundNamesAndValues",
                                    "[Default]\r\n  Mode = 0\r\nHeight=0 \r\nWidth=0\r\nWeight=0\r\nFace=MS Shell Dlg\r\n",
                                    16}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the same bytes as the ANSI profile functions ------------------------

// Faces of every byte from 0x80 to 0xFF (in code page 1252 most are letters,
// five are unassigned), 63 at most to a face.
std::string Bytes(int first, int last) {
  std::string text;
  // Both ends are included. The counter is an int because an 8-bit one would wrap after 0xFF and
  // the loop would not end.
  for (int b = first; b <= last; ++b) text.push_back(char(b));
  return text;
}

struct AnsiCase {
  const char* name;
  Settings settings;
};
void PrintTo(const AnsiCase& c, std::ostream* os) { *os << c.name; }

class AnsiBytesTest : public SettingsFileTest, public ::testing::WithParamInterface<AnsiCase> {};

// A file that the plug-in makes holds the bytes that the ANSI profile
// functions give the same values, and a file that they made reads back as
// those values.
TEST_P(AnsiBytesTest, TheFileHasTheBytesOfTheAnsiProfileFunctions) {
  // The bytes to match: the same 21 values written on top of an empty text.
  const std::string ansiBytes = settingstest::AfterWritingAll21("", GetParam().settings);
  SetMemory(GetParam().settings);
  LoadSettings();  // no file: made from memory
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), ansiBytes);

  settingstest::PutSettingsFile(ansiBytes);
  // Without this the values set above would still be in memory, and a load that read nothing would
  // pass.
  SetMemory(Poison());
  LoadSettings();
  EXPECT_EQ(InMemory(), GetParam().settings);
}

// The high bytes are split to fit the 63 characters of a face: 0x80 to 0xBE are 63 bytes, 0xBF to
// 0xFD another 63, and the last two go in front of " Tahoma". The fourth preset has the five bytes
// that code page 1252 leaves unassigned.
INSTANTIATE_TEST_SUITE_P(
    Values, AnsiBytesTest,
    ::testing::Values(AnsiCase{"BuiltIn", BuiltIn()}, AnsiCase{"Poison", Poison()},
                      AnsiCase{"EveryHighByte",
                               Settings{1,
                                        {-12, 6, 400, "Caf\xe9 \x80 \xff"},
                                        {{{-9, 5, 300, Bytes(0x80, 0xBE)},
                                          {-19, 9, 500, Bytes(0xBF, 0xFD)},
                                          {-25, 12, 600, Bytes(0xFE, 0xFF) + " Tahoma"},
                                          {-31, 15, 700, "\x81\x8d\x8f\x90\x9d"}}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- creating and re-creating the file ----------------------------------

TEST_F(SettingsFileTest, FirstLoadCreatesTheFileFromWhatIsInMemory) {
  // With Poison in memory, a file made from the factory values would differ in every key.
  SetMemory(Poison());
  LoadSettings();
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), FileText(Poison()));
  EXPECT_EQ(InMemory(), Poison());
  // Writing the same values again leaves the same text.
  SaveSettings();
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), FileText(Poison()));
}

TEST_F(SettingsFileTest, DeletedWhileLoadedIsRecreatedFromMemoryNotFromFactoryValues) {
  LoadSettings();
  // ApplyPreset saves, so the file knows this change; the two edits that follow are not saved, and
  // only a file rebuilt from memory can contain them.
  ApplyPreset(4);
  FontSettings.presets[1] = FontSpec{-40, 20, 700, "Arial"};  // held only in memory
  FontSettings.mode = Blocklist;
  const Settings held = InMemory();
  ASSERT_TRUE(DeleteFileA(testsupport::SettingsFile().c_str()));

  LoadSettings();
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), FileText(held));
  EXPECT_EQ(InMemory(), held);
  // Still the 4 from ApplyPreset: making the file again does not touch it.
  EXPECT_EQ(FontSettings.lastPreset, 4);
}

// A folder where settings.ini should be: nothing can be read or written, and
// the user is told so once. What this instance knows of the file stays, so
// once the file is back, a save writes only what this instance changed.
TEST_F(SettingsFileTest, AFolderInTheFilesPlaceIsToldOnceAndForgetsNothing) {
  Settings users = BuiltIn();
  users.presets[3] = {-40, 18, 700, "Georgia"};
  settingstest::PutSettingsFile(FileText(users));
  LoadSettings();
  ASSERT_EQ(InMemory(), users);
  ASSERT_TRUE(DeleteFileA(testsupport::SettingsFile().c_str()));
  ASSERT_TRUE(CreateDirectoryA(testsupport::SettingsFile().c_str(), nullptr));

  MessageBoxSpy spy(self);
  BoxWatcher boxes;
  ApplyPreset(2);
  ASSERT_TRUE(boxes.WaitFor(1));
  EXPECT_EQ(spy.calls().size(), 1u);
  EXPECT_NE(spy.calls()[0].text.find(L"A folder has the file's name"), std::wstring::npos);
  EXPECT_NE(spy.calls()[0].text.find(testsupport::SettingsFileW()), std::wstring::npos);
  LoadSettings();
  SaveSettings();
  PumpMessagesFor(300);
  EXPECT_EQ(spy.calls().size(), 1u);
  Settings expected = users;
  expected.active = users.presets[1];
  EXPECT_EQ(InMemory(), expected);

  // The user puts a file of their own back, with another preset 4.
  ASSERT_TRUE(RemoveDirectoryA(testsupport::SettingsFile().c_str()));
  Settings restored = users;
  restored.presets[3] = {-50, 22, 400, "Verdana"};
  settingstest::PutSettingsFile(FileText(restored));
  SaveSettings();
  expected.presets[3] = restored.presets[3];
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), FileText(expected));
  EXPECT_EQ(InMemory(), expected);
}

// A file that another handle holds without sharing can be neither read nor
// written: the changes stay in memory, nothing is shown at once, the file
// stays whole, and once the handle lets go the timer's next try saves them.
TEST_F(SettingsFileTest, AFileHeldWithoutSharingKeepsTheChangesUntilItIsFree) {
  LoadSettings();
  HANDLE held = CreateFileA(testsupport::SettingsFile().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  BoxWatcher boxes;
  ApplyPreset(3);
  FontSettings.mode = Allowlist;
  SaveSettings();
  EXPECT_EQ(FontSettings.activeFont, (FontSpec{-27, 14, 0, "MS Shell Dlg"}));
  ExpectPublishedIsActive();
  PumpMessagesFor(300);
  CloseHandle(held);
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), FileText(BuiltIn()));
  EXPECT_TRUE(boxes.Seen().empty());

  PumpMessagesFor(600);
  Settings saved = BuiltIn();
  saved.mode = Allowlist;
  saved.active = {-27, 14, 0, "MS Shell Dlg"};
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), FileText(saved));
}

// ---- another instance's changes -----------------------------------------

// This instance changes memory, another replaces the file (as an instance
// saves, in one rename), then this one takes a step. Each key ends as its
// last changer left it, in memory and in the file.
struct OtherInstanceCase {
  const char* name;
  void (*mine)(Settings&);    // in memory, before the step
  void (*theirs)(Settings&);  // in the file, saved by the other instance
  void (*step)();
  void (*expected)(Settings&);  // from the values at library load
};
void PrintTo(const OtherInstanceCase& c, std::ostream* os) { *os << c.name; }

void TheirGeorgiaPreset3AndBlocklist(Settings& s) {
  s.presets[2] = {-44, 20, 400, "Georgia"};
  s.mode = Blocklist;
}

std::vector<OtherInstanceCase> OtherInstanceCases() {
  return {
      {"SetFontTo3UsesTheirPreset3AndKeepsTheirMode", [](Settings&) {}, TheirGeorgiaPreset3AndBlocklist,
       [] { ApplyPreset(3); },
       [](Settings& s) {
         TheirGeorgiaPreset3AndBlocklist(s);
         s.active = s.presets[2];
       }},
      {"ResetFontSizeKeepsTheirFace", [](Settings&) {}, [](Settings& s) { s.active = {-44, 20, 400, "Georgia"}; },
       [] { ResetFontSize(); }, [](Settings& s) { s.active = {0, 0, 0, "Georgia"}; }},
      {"MyPresetAndTheirsBothStay", [](Settings& s) { s.presets[0].height = -30; },
       [](Settings& s) { s.presets[1].face = "Georgia"; }, [] { SaveSettings(); },
       [](Settings& s) {
         s.presets[0].height = -30;
         s.presets[1].face = "Georgia";
       }},
      {"MyChangeOfAKeyTheyChangedToo", [](Settings& s) { s.presets[0].height = -30; },
       [](Settings& s) { s.presets[0].height = -50; }, [] { SaveSettings(); },
       [](Settings& s) { s.presets[0].height = -30; }},
      {"TheWindowsLoadDropsWhatOnlyMemoryHeld", [](Settings& s) { s.presets[0].height = -30; },
       [](Settings& s) { s.presets[1].height = -50; }, [] { LoadSettings(); },
       [](Settings& s) { s.presets[1].height = -50; }},
  };
}

class OtherInstanceTest : public SettingsFileTest, public ::testing::WithParamInterface<OtherInstanceCase> {};

TEST_P(OtherInstanceTest, EachKeyKeepsItsLastChange) {
  settingstest::PutSettingsFile(FileText(BuiltIn()));
  LoadAndWriteBackSettings();
  Settings mine = InMemory();
  GetParam().mine(mine);
  SetMemory(mine);

  Settings theirs = BuiltIn();
  GetParam().theirs(theirs);
  const std::string beside = testsupport::SettingsFile() + ".theirs";
  testsupport::WriteFile(beside, FileText(theirs));
  ASSERT_TRUE(MoveFileExA(beside.c_str(), testsupport::SettingsFile().c_str(), MOVEFILE_REPLACE_EXISTING));

  GetParam().step();
  Settings expected = BuiltIn();
  GetParam().expected(expected);
  EXPECT_EQ(InMemory(), expected);
  ExpectPublishedIsActive();
  EXPECT_EQ(settingstest::CompareSections(testsupport::ReadFile(testsupport::SettingsFile()), expected), "");
}

INSTANTIATE_TEST_SUITE_P(Steps, OtherInstanceTest, ::testing::ValuesIn(OtherInstanceCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A kill between the copy's writes and its rename leaves the copy beside the
// whole old file: the next start removes it and reads the old file.
TEST_F(SettingsFileTest, ACopyLeftByAKilledSaveGoesAtTheNextStart) {
  Settings users = BuiltIn();
  users.presets[3] = {-40, 18, 700, "Georgia"};
  settingstest::PutSettingsFile(FileText(users));
  const std::string copy = testsupport::SettingsFile() + ".tmp";
  testsupport::WriteFile(copy, "[Default]\r\nMode=2\r\n");
  LoadAndWriteBackSettings();
  EXPECT_FALSE(testsupport::FileExists(copy));
  EXPECT_EQ(InMemory(), users);
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), FileText(users));
}

// A face that the ANSI code page cannot spell, in a file the user saved as
// UTF-16: start-up's write-back leaves it as it is, and so does a save that
// did not change it.
TEST_F(SettingsFileTest, AFaceTheCodePageCannotSpellIsNeverRewritten) {
  CreateDirectoryA(testsupport::HarrowfenFolder().c_str(), nullptr);
  CreateDirectoryA(testsupport::GlintworkFolder().c_str(), nullptr);
  std::wstring text = L"\xFEFF";
  for (const char c : FileText(BuiltIn())) text += static_cast<wchar_t>(static_cast<unsigned char>(c));
  const std::wstring factoryFace = L"[2]\r\nHeight=-21\r\nWidth=11\r\nWeight=0\r\nFace=MS Shell Dlg";
  const size_t at = text.find(factoryFace);
  ASSERT_NE(at, std::wstring::npos);
  text.replace(at, factoryFace.size(), L"[2]\r\nHeight=-21\r\nWidth=11\r\nWeight=0\r\nFace=\x0141\x00F3d\x017A Sans");
  const std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
  testsupport::WriteFile(testsupport::SettingsFile(), bytes);
  settingstest::ForgetCachedProfile(testsupport::SettingsFile());

  LoadAndWriteBackSettings();
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), bytes);
  FontSettings.presets[0].height = -30;
  SaveSettings();
  const std::string after = testsupport::ReadFile(testsupport::SettingsFile());
  const std::wstring afterText(reinterpret_cast<const wchar_t*>(after.data()), after.size() / sizeof(wchar_t));
  EXPECT_NE(afterText.find(L"Face=\x0141\x00F3d\x017A Sans"), std::wstring::npos);
  EXPECT_NE(afterText.find(L"Height=-30"), std::wstring::npos);

  // Wine gives an empty file that its profile functions meet next the
  // encoding of the parsed copy they dropped last: leave them an ANSI one, so
  // that the tests after this one make ANSI files as they would.
  settingstest::PutSettingsFile(FileText(BuiltIn()));
  LoadSettings();
}

// ---- folders that cannot be made ----------------------------------------

struct BlockedFolder {
  const char* name;
  bool harrowfenIsAFile;  // else Harrowfen\Glintwork is
};
void PrintTo(const BlockedFolder& c, std::ostream* os) { *os << c.name; }

class BlockedFolderTest : public SettingsFileTest, public ::testing::WithParamInterface<BlockedFolder> {};

TEST_P(BlockedFolderTest, ShowsBoxBAndWritesNowhereUntilALoadSucceeds) {
  const std::string blocked =
      GetParam().harrowfenIsAFile ? testsupport::HarrowfenFolder() : testsupport::GlintworkFolder();
  // When the inner folder is the blocked one, the outer one has to exist first, or the plain file
  // could not be written into it.
  if (!GetParam().harrowfenIsAFile) CreateDirectoryA(testsupport::HarrowfenFolder().c_str(), nullptr);
  testsupport::WriteFile(blocked, "a plain file");
  SetMemory(Poison());
  FontSettings.lastPreset = 2;

  {
    // Spans the failed load and the actions after it, so the count of 0 below covers all of them.
    WriteCounter writes(self);
    ASSERT_TRUE(writes.active());
    MessageBoxSpy spy(self);
    BoxWatcher boxes;
    LoadSettings();
    ASSERT_TRUE(boxes.WaitFor(1));
    // Making a folder where a file has that name fails with ERROR_ALREADY_EXISTS; the box gives
    // this code and the path that is in the way.
    ExpectSettingsBox(boxes.Seen()[0], spy, settingstest::NoFolderText(ERROR_ALREADY_EXISTS, blocked), mainWindow);
    // A load that gets no path changes nothing in memory; it does not fall back to the defaults.
    EXPECT_EQ(InMemory(), Poison());
    EXPECT_EQ(FontSettings.lastPreset, 2);
    EXPECT_STREQ(SettingsPath, L"");

    // The plug-in goes on working in memory; no save writes anywhere.
    SaveSettings();
    ApplyPreset(1);
    ResetFontSize();
    // Shows that both actions took effect: the face P1 comes from Poison's first preset, the zeros
    // from the reset.
    EXPECT_EQ(FontSettings.activeFont, (FontSpec{0, 0, 0, "P1"}));
    ExpectPublishedIsActive();
    EXPECT_EQ(writes.writes(), 0);
    EXPECT_EQ(testsupport::ReadFile(blocked), "a plain file");
    // Still the one box of the load; the saves that went nowhere added none.
    EXPECT_EQ(boxes.Seen().size(), 1u);
  }

  // Once the way is clear, the next load creates the file from memory.
  DeleteFileA(blocked.c_str());
  // Holds the font that the actions left, so the new file proves that changes made while blocked
  // are not lost.
  const Settings held = InMemory();
  LoadSettings();
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), FileText(held));
}

INSTANTIATE_TEST_SUITE_P(Folders, BlockedFolderTest,
                         ::testing::Values(BlockedFolder{"HarrowfenIsAFile", true},
                                           BlockedFolder{"GlintworkIsAFile", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- no local application-data folder -----------------------------------

struct NoAppData {
  const char* name;
  HRESULT result;
  // What GetLastError gives after that call; this number, and not the result above, is the one in
  // the box.
  DWORD lastError;
};
void PrintTo(const NoAppData& c, std::ostream* os) { *os << c.name; }

class NoAppDataTest : public SettingsFileTest, public ::testing::WithParamInterface<NoAppData> {};

TEST_P(NoAppDataTest, ShowsBoxAAndKeepsTheSettingsInMemory) {
  const std::string realFolder = testsupport::LocalAppData();
  SetMemory(Poison());
  {
    // The real folder is passed along with the failing result, so that a load which ignored the
    // result would be caught by the check after the block.
    FakeFolderPath shell(self, GetParam().result, GetParam().lastError, realFolder);
    ASSERT_TRUE(shell.active());
    WriteCounter writes(self);
    MessageBoxSpy spy(self);
    BoxWatcher boxes;
    LoadSettings();
    EXPECT_EQ(shell.calls(), 1);
    ASSERT_TRUE(boxes.WaitFor(1));
    // The code is shown as a signed number: 0x80070005 appears as -2147024891.
    ExpectSettingsBox(boxes.Seen()[0], spy, settingstest::NoAppDataText(static_cast<int32_t>(GetParam().lastError)),
                      mainWindow);
    EXPECT_EQ(InMemory(), Poison());
    SaveSettings();
    ApplyPreset(2);
    EXPECT_EQ(writes.writes(), 0);
  }
  EXPECT_FALSE(testsupport::FileExists(testsupport::HarrowfenFolder()));
}

// S_FALSE passes the SUCCEEDED macro, yet the load has to treat it as a failure.
INSTANTIATE_TEST_SUITE_P(
    Answers, NoAppDataTest,
    ::testing::Values(NoAppData{"Failure", E_FAIL, ERROR_PATH_NOT_FOUND},
                      NoAppData{"FalseIsAFailureToo", S_FALSE, 0},
                      NoAppData{"ErrorCodeInSignedDecimal", E_ACCESSDENIED, DWORD(0x80070005)}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- paths at the edge of MAX_PATH --------------------------------------

struct LongPath {
  const char* name;
  size_t settingsPathLength;  // of <base>\Harrowfen\Glintwork\settings.ini
  int refused;                // 0: fits; 1, 2, 3: the Harrowfen, Glintwork or file path does not
};
void PrintTo(const LongPath& c, std::ostream* os) { *os << c.name; }

class LongPathTest : public SettingsFileTest, public ::testing::WithParamInterface<LongPath> {
 protected:
  // The long tree goes first; the base class then has to be called by name, or the window and the
  // settings folder would be left behind.
  void TearDown() override {
    RemoveTree(root);
    SettingsFileTest::TearDown();
  }
  // RemoveDirectoryA takes only empty folders, so the contents are deleted first, going down into
  // subfolders. A path that does not exist yields no search handle and is passed over.
  static void RemoveTree(const std::string& path) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = data.cFileName;
        // A search lists the folder itself and its parent too; following them would recurse
        // without end and reach outside the tree.
        if (name == "." || name == "..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          RemoveTree(path + "\\" + name);
        else
          DeleteFileA((path + "\\" + name).c_str());
      } while (FindNextFileA(find, &data));
      // An open search keeps the folder in use, so it is closed before the folder is removed.
      FindClose(find);
    }
    RemoveDirectoryA(path.c_str());
  }
  std::string root = testsupport::LocalAppData() + "\\GlintworkLongPathTest";
};

TEST_P(LongPathTest, APathThatDoesNotFitIsRefusedWholeNeverCut) {
  const std::string tail = "\\Harrowfen\\Glintwork\\settings.ini";
  const size_t baseLength = GetParam().settingsPathLength - tail.size();
  // Guards the subtraction in the next line, which is unsigned and would wrap, and leaves room for
  // at least one L.
  ASSERT_GT(baseLength, root.size() + 1);
  // One folder name of L's pads the base to the wanted length. The tail has 33 characters, so for
  // a settings path of 259 the base gets 226.
  const std::string base = root + "\\" + std::string(baseLength - root.size() - 1, 'L');
  ASSERT_TRUE(CreateDirectoryA(root.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(base.c_str(), nullptr)) << GetLastError();
  // In the order in which the folders and the file are made, so that refused - 1 is the index of
  // the path that is too long.
  const std::string paths[] = {base + "\\Harrowfen", base + "\\Harrowfen\\Glintwork", base + tail};

  {
    FakeFolderPath shell(self, S_OK, 0, base);
    MessageBoxSpy spy(self);
    BoxWatcher boxes;
    LoadSettings();
    // The longest path that fits: 259 characters and the terminating null fill MAX_PATH, 260.
    if (GetParam().refused == 0) {
      EXPECT_EQ(std::wstring(SettingsPath), testsupport::WideText(paths[2]));
      EXPECT_EQ(testsupport::ReadFile(paths[2]), FileText(BuiltIn()));
      Sleep(100);
      EXPECT_TRUE(boxes.Seen().empty());
    } else {
      const std::string& tooLong = paths[GetParam().refused - 1];
      ASSERT_TRUE(boxes.WaitFor(1));
      // The box names the whole path, not a shortened one.
      ExpectSettingsBox(boxes.Seen()[0], spy, settingstest::NoFolderText(ERROR_FILENAME_EXCED_RANGE, tooLong),
                        mainWindow);
      EXPECT_STREQ(SettingsPath, L"");
      EXPECT_FALSE(testsupport::FileExists(tooLong));
      // Nothing was made under a cut name either.
      for (size_t cut = base.size() + 1; cut < tooLong.size(); ++cut) {
        const std::string prefix = tooLong.substr(0, cut);
        // Skips prefixes ending in a backslash, which name a folder, and the two folders
        // themselves: when just the file path is too long, they may rightly exist.
        if (prefix.back() == '\\' || prefix == paths[0] || prefix == paths[1]) continue;
        EXPECT_FALSE(testsupport::FileExists(prefix)) << prefix;
      }
      WriteCounter writes(self);
      SaveSettings();
      EXPECT_EQ(writes.writes(), 0);
    }
  }
}

// In the refused cases the path in question has exactly 260 characters, one too many with its
// null. The Glintwork path is 13 shorter than the file's and the Harrowfen path 23 shorter, hence
// the 13 and 23 added; in the Glintwork case the Harrowfen path still fits, with 250.
INSTANTIATE_TEST_SUITE_P(Lengths, LongPathTest,
                         ::testing::Values(LongPath{"FileFitsExactly", MAX_PATH - 1, 0},
                                           LongPath{"FileOneOver", MAX_PATH, 3},
                                           LongPath{"GlintworkOneOver", MAX_PATH + 13, 2},
                                           LongPath{"HarrowfenOneOver", MAX_PATH + 23, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
