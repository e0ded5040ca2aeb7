// The user's settings survive what other programs do to settings.ini while
// the real DLL runs in helper processes of both architectures: another
// instance's save, a program that holds the file open, the host's unload, and
// a file of the user's own making (comments, other keys, UTF-16, a face
// beyond the ANSI code page). Each case starts from the user's own values in
// every key, so that a factory value or a fallback shows.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <sstream>

#include "SettingsFiles.h"
#include "SharedFile.h"

using sharetest::Arch;
using sharetest::FileHolder;
using sharetest::HelperRun;
using sharetest::NamedEvent;
using sharetest::StuckHolder;
using settingstest::Settings;

namespace {

class KeptSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::RemoveSettings();
    settingstest::PutSettingsFile(settingstest::FileText(sharetest::UsersSettings()));
  }
  void TearDown() override { testsupport::RemoveSettings(); }

  // A helper's whole run, which must end well.
  static std::string Run(Arch arch, const std::wstring& arguments) {
    return sharetest::RunHelperToItsEnd(arch, arguments);
  }
  static std::string Finish(HelperRun& run) { return sharetest::FinishToItsEnd(run); }
  static std::string FileProblem(const Settings& expected) { return sharetest::SettingsFileProblem(expected); }
  static std::wstring TempFile() { return testsupport::SettingsFileW() + L".tmp"; }
};

// ---- a save is whole or not made --------------------------------------------

std::string Utf16File(const std::wstring& text) {
  std::string bytes = "\xFF\xFE";
  for (const wchar_t c : text) {
    bytes.push_back(char(c & 0xFF));
    bytes.push_back(char((c >> 8) & 0xFF));
  }
  return bytes;
}

std::wstring Widened(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// The user's file with lines of their own around the 21 keys.
std::string AnnotatedText() {
  return "; the user's own note\r\n" + settingstest::FileText(sharetest::UsersSettings()) +
         "[Elsewhere]\r\nKept=as written\r\n";
}

struct FileForm {
  const char* name;
  std::string content;
};
void PrintTo(const FileForm& c, std::ostream* os) { *os << c.name; }

class SaveFormTest : public KeptSettingsTest, public ::testing::WithParamInterface<FileForm> {};

// The save copies the file, writes the copy and moves it over the original
// in one step: the bytes are those the profile functions give the same
// values in place, the encoding and the user's own lines kept.
TEST_P(SaveFormTest, ASaveMovesAWholeCopyOverTheFileAndKeepsItsForm) {
  const std::string expected = settingstest::AfterWritingAll21(GetParam().content, sharetest::WithPresetApplied(3));
  settingstest::PutSettingsFile(GetParam().content);
  const std::string report = Run(Arch::Own, L"run HFGW_3");
  EXPECT_GE(sharetest::ReportValue(report, "moves_over_file"), 1) << report;
  EXPECT_EQ(sharetest::ReportValue(report, "moves_over_file"), sharetest::ReportValue(report, "moves")) << report;
  // Each copy flushed to the disk before it took the file's name.
  EXPECT_EQ(sharetest::ReportValue(report, "moves_flushed"), sharetest::ReportValue(report, "moves")) << report;
  EXPECT_EQ(sharetest::SettingsFileText(), expected);
  EXPECT_FALSE(testsupport::FileExists(testsupport::SettingsFile() + ".tmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SaveFormTest,
    ::testing::Values(FileForm{"AnsiWithTheUsersOwnLines", AnnotatedText()},
                      FileForm{"Utf16WithTheUsersOwnLines", Utf16File(Widened(AnnotatedText()))}),
    [](const auto& info) { return std::string(info.param.name); });

// A copy left by an instance that was killed while it saved.
TEST_F(KeptSettingsTest, TheCopyLeftByAKillIsRemovedAtTheNextStart) {
  testsupport::WriteFile(TempFile(), "[Default]\r\nMode=");
  const std::string report = Run(Arch::Own, L"start");
  EXPECT_FALSE(testsupport::FileExists(testsupport::SettingsFile() + ".tmp")) << report;
  EXPECT_EQ(FileProblem(sharetest::UsersSettings()), "");
}

// ---- one truth across instances ---------------------------------------------

enum class OtherInstance { OwnArchitecture, OtherArchitecture, Editor };

struct TwoInstances {
  const char* name;
  OtherInstance other;
  int presetA;  // the action A runs after the other's save
};
void PrintTo(const TwoInstances& c, std::ostream* os) { *os << c.name; }

class TwoInstancesTest : public KeptSettingsTest, public ::testing::WithParamInterface<TwoInstances> {};

// The other instance saves a new preset 3 (-44, "Georgia") and the mode from
// its settings window (or the user edits the file) while A runs; A's next
// action keeps both in the file and applies preset 3 as the file holds it.
TEST_P(TwoInstancesTest, AnotherInstancesSaveSurvivesThisInstancesActionAndIsUsedByIt) {
  const TwoInstances& c = GetParam();
  const Arch otherArch = c.other == OtherInstance::OtherArchitecture ? Arch::Other : Arch::Own;
  if (!sharetest::HelperExists(otherArch)) GTEST_SKIP() << "the other architecture's build is not beside this one";

  Settings saved = sharetest::UsersSettings();
  saved.mode = 1;
  saved.presets[2] = {-44, 12, 600, "Georgia"};
  const NamedEvent up("a-up"), changed("other-saved");
  HelperRun a(Arch::Own, L"run --pump 500 @signal " + up.name() + L" @wait " + changed.name() + L" HFGW_" +
                             std::to_wstring(c.presetA));
  ASSERT_TRUE(up.WaitFor(30000));
  if (c.other == OtherInstance::Editor) {
    testsupport::WriteFile(testsupport::SettingsFileW(), settingstest::FileText(saved));
  } else {
    // Allowlist (1), then SAVE.
    Run(otherArch, L"run @gui @type 1026 -44 @type 1004 Georgia @click 1008 @click 1032");
    ASSERT_EQ(FileProblem(saved), "") << "the other instance's save did not reach the file";
  }
  changed.Set();
  const std::string report = Finish(a);

  Settings expected = saved;
  expected.active = saved.presets[c.presetA - 1];
  EXPECT_EQ(FileProblem(expected), "") << report << "\n" << sharetest::SettingsFileText();
}

INSTANTIATE_TEST_SUITE_P(
    Instances, TwoInstancesTest,
    ::testing::Values(TwoInstances{"SameArchitectureThenPreset3", OtherInstance::OwnArchitecture, 3},
                      TwoInstances{"SameArchitectureThenPreset1", OtherInstance::OwnArchitecture, 1},
                      TwoInstances{"OtherArchitectureThenPreset3", OtherInstance::OtherArchitecture, 3},
                      TwoInstances{"OtherArchitectureThenPreset1", OtherInstance::OtherArchitecture, 1},
                      TwoInstances{"EditedByHandThenPreset3", OtherInstance::Editor, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a file that cannot be opened is not a missing file ---------------------

struct Holding {
  const char* name;
  DWORD share;
};
void PrintTo(const Holding& c, std::ostream* os) { *os << c.name; }

class FileHeldTest : public KeptSettingsTest, public ::testing::WithParamInterface<Holding> {};

// A save while another program holds the file for 1.5 s lands once it lets
// go, with no word to the user.
TEST_P(FileHeldTest, ASaveWhileTheFileIsHeldLandsOnceItIsFree) {
  const NamedEvent up("up"), held("held"), acted("acted");
  HelperRun a(Arch::Own, L"run --pump 3000 @signal " + up.name() + L" @wait " + held.name() + L" HFGW_3 @signal " +
                             acted.name());
  ASSERT_TRUE(up.WaitFor(30000));
  {
    FileHolder holder(GetParam().share);
    ASSERT_TRUE(holder.holding());
    held.Set();
    ASSERT_TRUE(acted.WaitFor(30000));
    Sleep(1500);
  }
  const std::string report = Finish(a);
  EXPECT_EQ(sharetest::ReportValue(report, "dll_boxes"), 0) << report;
  EXPECT_EQ(FileProblem(sharetest::WithPresetApplied(3)), "") << report;
}

// A start while the file is held reads it once it is free: the action after
// applies the user's preset 3, never a factory one, and nothing factory is
// written.
TEST_P(FileHeldTest, AStartWhileTheFileIsHeldReadsItOnceItIsFree) {
  const NamedEvent up("up"), released("released");
  std::optional<FileHolder> holder;
  holder.emplace(GetParam().share);
  ASSERT_TRUE(holder->holding());
  HelperRun a(Arch::Own, L"run --pump 500 @signal " + up.name() + L" @wait " + released.name() + L" @sleep 600 HFGW_3");
  ASSERT_TRUE(up.WaitFor(30000));
  Sleep(1000);
  holder.reset();
  EXPECT_EQ(FileProblem(sharetest::UsersSettings()), "");
  released.Set();
  const std::string report = Finish(a);
  EXPECT_EQ(FileProblem(sharetest::WithPresetApplied(3)), "") << report;
}

INSTANTIATE_TEST_SUITE_P(Sharing, FileHeldTest,
                         ::testing::Values(Holding{"NoSharing", 0}, Holding{"ReadSharingOnly", FILE_SHARE_READ}),
                         [](const auto& info) { return std::string(info.param.name); });

// Held far longer than a save may wait: one box that says why and where, not
// one a retry, and the save still lands once the file is free.
TEST_F(KeptSettingsTest, ASaveThatStillFailsSaysSoOnce) {
  const NamedEvent up("up"), held("held"), acted("acted");
  HelperRun a(Arch::Own, L"run --pump 9000 @signal " + up.name() + L" @wait " + held.name() + L" HFGW_3 @signal " +
                             acted.name());
  ASSERT_TRUE(up.WaitFor(30000));
  {
    FileHolder holder(0);
    ASSERT_TRUE(holder.holding());
    held.Set();
    ASSERT_TRUE(acted.WaitFor(30000));
    Sleep(7000);
  }
  const std::string report = Finish(a);
  const std::vector<sharetest::BoxCall> calls = sharetest::BoxCalls(report);
  ASSERT_EQ(calls.size(), 1u) << report;
  const std::wstring start = L"Error 32, Unable to save settings to " + testsupport::SettingsFileW();
  EXPECT_EQ(calls[0].text.substr(0, start.size()), start) << report;
  EXPECT_EQ(calls[0].ownerIsMain, 1);
  EXPECT_EQ(calls[0].captionGiven, 0);
  EXPECT_EQ(calls[0].type, unsigned(MB_ICONERROR | MB_TOPMOST));
  EXPECT_EQ(FileProblem(sharetest::WithPresetApplied(3)), "") << report;
}

// ---- nothing waiting is dropped ---------------------------------------------

// Five actions while another instance holds the file: the first may wait the
// bound, the others find a save pending and do not wait again.
TEST_F(KeptSettingsTest, ActionsWhileASaveWaitsDoNotEachWaitAgain) {
  const NamedEvent up("up"), held("held"), acted("acted");
  HelperRun a(Arch::Own, L"run --pump 1500 @signal " + up.name() + L" @wait " + held.name() +
                             L" HFGW_1 HFGW_2 HFGW_3 HFGW_4 HFGW_1 @signal " + acted.name());
  ASSERT_TRUE(up.WaitFor(30000));
  {
    StuckHolder holder;
    held.Set();
    ASSERT_TRUE(acted.WaitFor(30000));
  }
  const std::string report = Finish(a);
  EXPECT_LT(sharetest::ReportValue(report, "actions_ms"), 2500) << report;
  EXPECT_EQ(FileProblem(sharetest::WithPresetApplied(1)), "") << report;
}

// The host's unload call with a save waiting: its last try takes the file as
// soon as the other instance lets go, within the bound; nothing is pumped
// after it, as when the host quits.
TEST_F(KeptSettingsTest, TheUnloadCallMakesALastTryAtAWaitingSave) {
  const NamedEvent up("up"), held("held"), acted("acted");
  HelperRun a(Arch::Own, L"run @signal " + up.name() + L" @wait " + held.name() + L" HFGW_3 @signal " + acted.name() +
                             L" @unload @end");
  ASSERT_TRUE(up.WaitFor(30000));
  {
    StuckHolder holder;
    held.Set();
    ASSERT_TRUE(acted.WaitFor(30000));
    Sleep(150);  // the unload call is waiting by now
  }
  const std::string report = Finish(a);
  EXPECT_GE(sharetest::ReportValue(report, "unload_ms"), 0) << report;
  EXPECT_LT(sharetest::ReportValue(report, "unload_ms"), 2500) << report;
  EXPECT_EQ(FileProblem(sharetest::WithPresetApplied(3)), "") << report;
}

// The hook skipped (Ctrl at start), a save waiting, and the host's unload
// then FreeLibrary: nothing of the DLL runs after (no timer into the unmapped
// image), and the process ends well.
TEST_F(KeptSettingsTest, NothingOfTheDllRunsAfterItIsUnloadedAndFreed) {
  const NamedEvent up("up"), held("held");
  HelperRun a(Arch::Own, L"run --ctrl @signal " + up.name() + L" @wait " + held.name() +
                             L" HFGW_3 @unload @free @sleep 1500");
  ASSERT_TRUE(up.WaitFor(30000));
  StuckHolder holder;
  held.Set();
  const std::string report = Finish(a);
  holder.Release();
  ASSERT_EQ(sharetest::ReportValue(report, "mapped"), 0) << "the DLL stayed mapped: the case tests nothing\n" << report;
  EXPECT_EQ(sharetest::ReportValue(report, "faults"), 0) << report;
}

// Another instance holds the file from before this one starts; the user opens
// the window (which shows what memory holds meanwhile), sets preset 1's
// height to -30 and presses APPLY. The load that follows keeps the edit and
// takes every other value from the file.
TEST_F(KeptSettingsTest, AnEditWhileTheLoadWaitsSurvivesTheLoad) {
  const NamedEvent edited("edited");
  std::optional<StuckHolder> holder;
  holder.emplace();
  HelperRun a(Arch::Own, L"run --pump 2000 @gui @type 1020 -30 @click 1099 @signal " + edited.name());
  ASSERT_TRUE(edited.WaitFor(30000));
  holder.reset();
  const std::string report = Finish(a);
  Settings expected = sharetest::UsersSettings();
  expected.presets[0].height = -30;
  EXPECT_EQ(FileProblem(expected), "") << report << "\n" << sharetest::SettingsFileText();
}

// ---- what the user wrote is not rewritten for the worse ---------------------

struct FaceCase {
  const char* name;
  const wchar_t* arguments;
  bool fileUnchanged;  // nothing for the step to write
};
void PrintTo(const FaceCase& c, std::ostream* os) { *os << c.name; }

class FaceBeyondCodePageTest : public KeptSettingsTest, public ::testing::WithParamInterface<FaceCase> {};

// A UTF-16 file whose preset 4 face the ANSI code page cannot spell.
TEST_P(FaceBeyondCodePageTest, TheFaceIsKeptInTheFilesOwnEncoding) {
  std::wstring text = Widened(settingstest::FileText(sharetest::UsersSettings()));
  const std::wstring face = L"Face=\u0141\u00F3d\u017A Sans";  // "Łódź Sans"
  const size_t at = text.find(L"Face=Courier New");
  ASSERT_NE(at, std::wstring::npos);
  text.replace(at, std::wcslen(L"Face=Courier New"), face);
  const std::string before = Utf16File(text);
  settingstest::PutSettingsFile(before);

  const std::string report = Run(Arch::Own, GetParam().arguments);
  const std::string after = sharetest::SettingsFileText();
  EXPECT_EQ(after.substr(0, 2), "\xFF\xFE") << "no longer UTF-16";
  EXPECT_NE(after.find(Utf16File(face).substr(2)), std::string::npos) << report;
  if (GetParam().fileUnchanged) {
    EXPECT_EQ(after, before) << report;
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, FaceBeyondCodePageTest,
                         ::testing::Values(FaceCase{"StartUpsWriteBack", L"start", true},
                                           FaceCase{"ASaveOfAnotherPreset", L"run HFGW_1", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
