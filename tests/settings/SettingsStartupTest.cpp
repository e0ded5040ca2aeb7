// Start-up of the real DLL in the stand-in host reads settings.ini and writes
// it back at once; its errors show as boxes owned by the host's main window.
#include <gtest/gtest.h>

#include <windows.h>

#include "BoxWatcher.h"
#include "OwnProcess.h"
#include "SystemStandIns.h"
#include "SettingsFiles.h"
#include "SettingsTexts.h"
#include "StandInHost.h"

using settingstest::BuiltIn;
using settingstest::FileText;
using settingstest::Settings;
using testhost::StandInHost;
using testsupport::BoxWatcher;

namespace {

class StartupSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::RemoveSettings(); }
  void TearDown() override { testsupport::RemoveSettings(); }

  // Maps the DLL without starting it, so that its imports can be patched
  // before the host's load call runs the start-up.
  HMODULE MapPlugin() {
    HMODULE module = LoadLibraryW((testhost::ProgramFolder() + GLINTWORK_DLL_FILE).c_str());
    EXPECT_NE(module, nullptr);
    return module;
  }

  StandInHost host;
};

TEST_F(StartupSettingsTest, FirstStartCreatesBothFoldersAndTheFileOfBuiltInValues) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  BoxWatcher boxes;
  ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1);
  EXPECT_NE(GetFileAttributesA(testsupport::HarrowfenFolder().c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_NE(GetFileAttributesA(testsupport::GlintworkFolder().c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), FileText(BuiltIn()));
  EXPECT_TRUE(boxes.Seen().empty());
}


// The file that start-up finds, and what it holds once start-up wrote it back.
struct FoundFile {
  const char* name;
  std::string content;
  Settings expected;
  // The bytes after, where they are not those that the profile functions'
  // writes of all 21 keys leave: a line whose value a save would write as it
  // stands is left as the user wrote it, where those writes tidy every line.
  const char* keptForm = nullptr;
};
void PrintTo(const FoundFile& c, std::ostream* os) { *os << c.name; }

Settings With(Settings s, void (*change)(Settings&)) {
  change(s);
  return s;
}

const std::string k70(70, 'F');

class FoundFileTest : public StartupSettingsTest, public ::testing::WithParamInterface<FoundFile> {};

TEST_P(FoundFileTest, ComesBackWithAll21Keys) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  settingstest::PutSettingsFile(GetParam().content);
  BoxWatcher boxes;
  ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1);
  EXPECT_EQ(settingstest::CompareSections(testsupport::ReadFile(testsupport::SettingsFile()), GetParam().expected),
            "");
  EXPECT_TRUE(boxes.Seen().empty());
}

// Byte for byte what the file held after start-ups that wrote all 21 keys
// back, though start-up now writes only the keys whose text differs.
TEST_P(FoundFileTest, HoldsTheBytesThatWritingAll21KeysLeaves) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const std::string expected = GetParam().keptForm != nullptr
                                   ? std::string(GetParam().keptForm)
                                   : settingstest::AfterWritingAll21(GetParam().content, GetParam().expected);
  settingstest::PutSettingsFile(GetParam().content);
  ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1);
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FoundFileTest,
    ::testing::Values(
        FoundFile{"OnlyPreset1Height", "[1]\r\nHeight=-10\r\n",
                  With(BuiltIn(), [](Settings& s) { s.presets[0].height = -10; })},
        FoundFile{"Face70", "[Default]\r\nFace=" + k70 + "\r\n[3]\r\nFace=" + k70 + "\r\n",
                  With(BuiltIn(),
                       [](Settings& s) {
                         s.active.face = std::string(63, 'F');
                         s.presets[2].face = std::string(63, 'F');
                       })},
        // An earlier run left preset 2 active; without the Default section the
        // active font is the built-in one again.
        FoundFile{"NoDefaultSection",
                  "[1]\r\nHeight=-9\r\nWidth=5\r\nWeight=0\r\nFace=Arial\r\n[2]\r\nHeight=-22\r\nWidth=12\r\n"
                  "Weight=700\r\nFace=Tahoma\r\n[3]\r\nHeight=-27\r\nWidth=14\r\nWeight=0\r\nFace=MS Shell Dlg\r\n"
                  "[4]\r\nHeight=-35\r\nWidth=17\r\nWeight=0\r\nFace=MS Shell Dlg\r\n",
                  With(BuiltIn(),
                       [](Settings& s) {
                         s.presets[0] = {-9, 5, 0, "Arial"};
                         s.presets[1] = {-22, 12, 700, "Tahoma"};
                       })},
        FoundFile{"ModeSevenIsWrittenBack", "[Default]\r\nMode=7\r\n", With(BuiltIn(), [](Settings& s) { s.mode = 7; })},
        FoundFile{"NumbersAsReadAreWrittenAsPlainDecimals",
                  "[Default]\r\nHeight= -12abc\r\nWidth=0x10\r\nWeight=bold\r\n[4]\r\nHeight=99999999999\r\n",
                  With(BuiltIn(),
                       [](Settings& s) {
                         s.active = {-12, 16, 0, "MS Shell Dlg"};
                         s.presets[3].height = 1215752191;
                       })},
        FoundFile{"Complete", FileText(With(BuiltIn(), [](Settings& s) { s.active = {-21, 11, 700, "Tahoma"}; })),
                  With(BuiltIn(), [](Settings& s) { s.active = {-21, 11, 700, "Tahoma"}; })},
        FoundFile{"OddSpacingAndKeyCase",
                  "[default]\r\n mode = 1\r\nHEIGHT= -21 \r\n[2]\r\nFace = \"Arial\"\r\n",
                  With(BuiltIn(),
                       [](Settings& s) {
                         s.mode = 1;
                         s.active.height = -21;
                         s.presets[1].face = "Arial";
                       }),
                  "[default]\r\n mode = 1\r\nHEIGHT= -21 \r\nWidth=0\r\nWeight=0\r\nFace=MS Shell Dlg\r\n"
                  "[2]\r\nFace=Arial\r\nHeight=-21\r\nWidth=11\r\nWeight=0\r\n"
                  "[1]\r\nHeight=-8\r\nWidth=4\r\nWeight=0\r\nFace=MS Shell Dlg\r\n"
                  "[3]\r\nHeight=-27\r\nWidth=14\r\nWeight=0\r\nFace=MS Shell Dlg\r\n"
                  "[4]\r\nHeight=-35\r\nWidth=17\r\nWeight=0\r\nFace=MS Shell Dlg\r\n"},
        FoundFile{"TheUsersOwnSectionsAndKeys",
                  "[Mine]\r\nA=1\r\n" + FileText(BuiltIn()) + "[Yours]\r\n; note\r\nB=2\r\n",
                  BuiltIn()}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain file named Harrowfen: box B, the file untouched, and the write-back
// of start-up writes nowhere.
TEST_F(StartupSettingsTest, APlainFileNamedHarrowfenGivesBoxBAndNoWrites) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  testsupport::WriteFile(testsupport::HarrowfenFolder(), "left alone");
  HMODULE plugin = MapPlugin();
  WriteCounter writes(plugin);
  ASSERT_TRUE(writes.active());
  MessageBoxSpy spy(plugin);
  ASSERT_TRUE(spy.active());
  BoxWatcher boxes;
  ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1);
  ASSERT_TRUE(boxes.WaitFor(1));

  const testsupport::SeenBox box = boxes.Seen()[0];
  const std::wstring text = settingstest::NoFolderText(ERROR_ALREADY_EXISTS, testsupport::HarrowfenFolder());
  EXPECT_EQ(box.text, text);
  EXPECT_EQ(box.owner, host.mainWindow());
  EXPECT_EQ(box.caption, L"Error");
  EXPECT_TRUE(box.errorIcon());
  ASSERT_EQ(spy.calls().size(), 1u);
  EXPECT_EQ(spy.calls()[0].type, UINT(MB_ICONERROR | MB_TOPMOST));
  EXPECT_FALSE(spy.calls()[0].captionGiven);

  EXPECT_EQ(writes.writes(), 0);
  EXPECT_EQ(testsupport::ReadFile(testsupport::HarrowfenFolder()), "left alone");
  FreeLibrary(plugin);
}

// The shell cannot say where local application data lives: box A, and
// nothing is created or written.
TEST_F(StartupSettingsTest, NoApplicationDataFolderGivesBoxA) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  HMODULE plugin = MapPlugin();
  FakeFolderPath shell(plugin, E_FAIL, ERROR_ACCESS_DENIED, "");
  ASSERT_TRUE(shell.active());
  WriteCounter writes(plugin);
  MessageBoxSpy spy(plugin);
  BoxWatcher boxes;
  ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1);
  ASSERT_TRUE(boxes.WaitFor(1));
  EXPECT_EQ(boxes.Seen()[0].text, settingstest::NoAppDataText(ERROR_ACCESS_DENIED));
  EXPECT_EQ(boxes.Seen()[0].owner, host.mainWindow());
  EXPECT_TRUE(boxes.Seen()[0].errorIcon());
  ASSERT_EQ(spy.calls().size(), 1u);
  EXPECT_EQ(spy.calls()[0].type, UINT(MB_ICONERROR | MB_TOPMOST));
  EXPECT_EQ(shell.calls(), 1);
  EXPECT_EQ(writes.writes(), 0);
  EXPECT_FALSE(testsupport::FileExists(testsupport::HarrowfenFolder()));
  FreeLibrary(plugin);
}

// The writes of a start-up: a new file is written once (the write-back after
// it would change nothing), a file that start-up left complete not at all,
// a partial file once, with only the keys it lacks added.
struct StartWrites {
  const char* name;
  bool fileThere;
  std::string content;
  int writes;
  std::string after;
};
void PrintTo(const StartWrites& c, std::ostream* os) { *os << c.name; }

class StartWritesTest : public StartupSettingsTest, public ::testing::WithParamInterface<StartWrites> {};

TEST_P(StartWritesTest, WritesOnlyWhatChangesTheFile) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  if (GetParam().fileThere) settingstest::PutSettingsFile(GetParam().content);
  HMODULE plugin = MapPlugin();
  WriteCounter writes(plugin);
  ASSERT_TRUE(writes.active());
  ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1);
  EXPECT_EQ(writes.writes(), GetParam().writes);
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), GetParam().after);
  FreeLibrary(plugin);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, StartWritesTest,
    ::testing::Values(StartWrites{"FirstStart", false, "", 1, FileText(BuiltIn())},
                      StartWrites{"CompleteFile", true, FileText(BuiltIn()), 0, FileText(BuiltIn())},
                      StartWrites{"OnlyPreset1Height", true, "[1]\r\nHeight=-10\r\n", 1,
                                  "[1]\r\nHeight=-10\r\nWidth=4\r\nWeight=0\r\nFace=MS Shell Dlg\r\n"
                                  "[Default]\r\nMode=0\r\nHeight=0\r\nWidth=0\r\nWeight=0\r\nFace=MS Shell Dlg\r\n"
                                  "[2]\r\nHeight=-21\r\nWidth=11\r\nWeight=0\r\nFace=MS Shell Dlg\r\n"
                                  "[3]\r\nHeight=-27\r\nWidth=14\r\nWeight=0\r\nFace=MS Shell Dlg\r\n"
                                  "[4]\r\nHeight=-35\r\nWidth=17\r\nWeight=0\r\nFace=MS Shell Dlg\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
