// The user's settings at the edges of real disks, through the real DLL in
// helper processes (SharedFile.h): a disk that fills (a small tmpfs mounted
// over the settings folder), a read-only file and a read-only folder (a
// read-only mount), symbolic links, a folder in the file's place, another
// instance stuck in its step while the host closes, a save from a thread
// without a message loop, and two instances that change one key while the
// file is held. Every case keeps the user's values and the user's choices.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <optional>

#include "FaultDisk.h"
#include "SettingsFiles.h"
#include "SettingsTexts.h"
#include "SharedFile.h"

using sharetest::Arch;
using sharetest::FileHolder;
using sharetest::HelperRun;
using sharetest::NamedEvent;
using settingstest::Settings;

namespace {

std::wstring GlintworkFolderW() { return testsupport::WideText(testsupport::GlintworkFolder()); }

class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A link that an earlier run of a case left behind, whose target is gone,
    // is one that Wine cannot see: only the Linux side removes it.
    const std::string link = faultdisk::UnixPath(testsupport::SettingsFileW());
    if (!link.empty()) faultdisk::Run({"unlink", link});
    testsupport::RemoveSettings();
    settingstest::PutSettingsFile(settingstest::FileText(sharetest::UsersSettings()));
  }
  void TearDown() override {
    mount.reset();
    SetFileAttributesW(testsupport::SettingsFileW().c_str(), FILE_ATTRIBUTE_NORMAL);
    testsupport::RemoveSettings();
  }

  // Mounts, or skips the case when this machine cannot mount at all.
  void MountTmpfs(size_t bytes) {
    faultdisk::Answer answer;
    mount = faultdisk::Mount::Tmpfs(GlintworkFolderW(), bytes, answer);
    if (answer.impossible()) GTEST_SKIP() << "no disk that fills here: " << answer.line;
    ASSERT_TRUE(mount) << answer.line;
  }
  void MountReadOnly() {
    faultdisk::Answer answer;
    mount = faultdisk::Mount::ReadOnly(GlintworkFolderW(), answer);
    if (answer.impossible()) GTEST_SKIP() << "no read-only folder here: " << answer.line;
    ASSERT_TRUE(mount) << answer.line;
  }
  static bool Stopped() { return ::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure(); }

  static std::string Run(Arch arch, const std::wstring& arguments) {
    return sharetest::RunHelperToItsEnd(arch, arguments);
  }
  static std::string Finish(HelperRun& run) { return sharetest::FinishToItsEnd(run); }
  static std::string FileProblem(const Settings& expected) { return sharetest::SettingsFileProblem(expected); }
  // The one box the DLL showed, which must say why and where.
  static void ExpectOneBox(const std::string& report, const std::wstring& words, const std::wstring& file) {
    const std::vector<sharetest::BoxCall> calls = sharetest::BoxCalls(report);
    ASSERT_EQ(calls.size(), 1u) << report;
    EXPECT_NE(calls[0].text.find(words), std::wstring::npos) << report;
    EXPECT_NE(calls[0].text.find(file), std::wstring::npos) << report;
    EXPECT_EQ(calls[0].ownerIsMain, 1);
    EXPECT_EQ(calls[0].type, unsigned(MB_ICONERROR | MB_TOPMOST));
  }
  static std::wstring FirstBoxText(const std::string& report) {
    const std::vector<sharetest::BoxCall> calls = sharetest::BoxCalls(report);
    return calls.empty() ? std::wstring() : calls[0].text;
  }
  // The end of a long file, for a failure's message.
  static std::string Tail(const std::string& text) { return text.size() > 200 ? text.substr(text.size() - 200) : text; }

  std::unique_ptr<faultdisk::Mount> mount;
};

// ---- a disk that fills ----------------------------------------------------

// The user's file, with a note of theirs at the top, ends a few bytes short of
// a 4 KiB page; "Set Font to #4" makes it longer than the page (preset 4's
// long face becomes the active one), and a disk of two pages has room for
// the copy at the old size only. The file stays as it was, byte for byte;
// one box says the disk has no room; once it has, the save lands.
TEST_F(FaultTest, ACopyThatDoesNotFitNeverReplacesTheFile) {
  Settings users = sharetest::UsersSettings();
  users.presets[3].face = "Franklin Gothic Medium";
  std::string text = settingstest::FileText(users);
  text = "; " + std::string(4090 - text.size() - 4, 'n') + "\r\n" + text;
  ASSERT_EQ(text.size(), 4090u);
  MountTmpfs(8192);
  if (Stopped()) return;
  settingstest::PutSettingsFile(text);

  const NamedEvent acted("acted");
  HelperRun a(Arch::Own, L"run --pump 8000 HFGW_4 @signal " + acted.name());
  ASSERT_TRUE(acted.WaitFor(30000));
  const std::string onTheFullDisk = sharetest::SettingsFileText();
  EXPECT_TRUE(onTheFullDisk == text) << "the file changed on a full disk; it ends:\n" << Tail(onTheFullDisk);
  Sleep(6000);
  EXPECT_TRUE(sharetest::SettingsFileText() == text);
  ASSERT_TRUE(mount->Resize(65536).ok());
  const std::string report = Finish(a);
  ExpectOneBox(report, L"There is no room on the disk", testsupport::SettingsFileW());
  EXPECT_EQ(FirstBoxText(report).rfind(L"Error 112, Unable to save settings to ", 0), 0u) << report;
  Settings expected = users;
  expected.active = users.presets[3];
  EXPECT_EQ(FileProblem(expected), "") << report;
  EXPECT_EQ(sharetest::SettingsFileText().substr(0, 6), "; nnnn") << "the user's note went";
}

struct Moment {
  const char* name;
  const wchar_t* steps;  // after the action, while the disk is full
};
void PrintTo(const Moment& c, std::ostream* os) { *os << c.name; }

class FullForAMomentTest : public FaultTest, public ::testing::WithParamInterface<Moment> {};

// The disk is full when "Set Font to #3" saves and has room again a second
// later: the timer's next try, or the unload call's last one, saves it, and
// no box comes up for so short a wait.
TEST_P(FullForAMomentTest, TheSaveLandsOnceThereIsRoom) {
  MountTmpfs(65536);
  if (Stopped()) return;
  settingstest::PutSettingsFile(settingstest::FileText(sharetest::UsersSettings()));
  const std::wstring filler = GlintworkFolderW() + L"\\filler";
  testsupport::WriteFile(filler, std::string(70000, 'f'));  // as much as fits

  const NamedEvent acted("acted");
  HelperRun a(Arch::Own, L"run HFGW_3 @signal " + acted.name() + L" " + GetParam().steps);
  ASSERT_TRUE(acted.WaitFor(30000));
  Sleep(1000);
  EXPECT_EQ(FileProblem(sharetest::UsersSettings()), "") << "the file changed on a full disk";
  ASSERT_TRUE(DeleteFileW(filler.c_str()));
  const std::string report = Finish(a);
  EXPECT_EQ(sharetest::ReportValue(report, "dll_boxes"), 0) << report;
  EXPECT_EQ(FileProblem(sharetest::WithPresetApplied(3)), "") << report;
}

INSTANTIATE_TEST_SUITE_P(Tries, FullForAMomentTest,
                         ::testing::Values(Moment{"TheTimersNextTry", L"@sleep 2500"},
                                           // No message taken after the action: only the unload call can save it.
                                           Moment{"TheUnloadCallsLastTry", L"@block 1800 @unload @end"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- read-only ------------------------------------------------------------

// The user made the file read-only: it is never written and keeps its
// attribute; one box says so, at once, and where; nothing is tried again on
// a timer. The change stays in memory, and the next save after the user
// lifts the attribute writes it.
TEST_F(FaultTest, AReadOnlyFileIsNeverWrittenAndKeepsItsAttribute) {
  const std::string before = sharetest::SettingsFileText();
  ASSERT_TRUE(SetFileAttributesW(testsupport::SettingsFileW().c_str(), FILE_ATTRIBUTE_READONLY));
  const NamedEvent acted("acted"), cleared("cleared"), idle("idle");
  HelperRun a(Arch::Own, L"run HFGW_3 @signal " + acted.name() + L" @sleep 3000 @signal " + idle.name() + L" @wait " +
                             cleared.name() + L" @gui @click 1032");
  ASSERT_TRUE(acted.WaitFor(30000));
  ASSERT_TRUE(idle.WaitFor(30000));
  EXPECT_EQ(sharetest::SettingsFileText(), before);
  EXPECT_NE(GetFileAttributesW(testsupport::SettingsFileW().c_str()) & FILE_ATTRIBUTE_READONLY, 0u)
      << "the read-only attribute went";
  ASSERT_TRUE(SetFileAttributesW(testsupport::SettingsFileW().c_str(), FILE_ATTRIBUTE_NORMAL));
  cleared.Set();
  const std::string report = Finish(a);
  ExpectOneBox(report, L"The file is read-only", testsupport::SettingsFileW());
  // The action's step, then the settings window's load and SAVE: no try in
  // the 3 s between.
  std::printf("read-only file: %g file opens in all\n", sharetest::ReportValue(report, "opens"));
  EXPECT_LE(sharetest::ReportValue(report, "opens"), 8) << report;
  EXPECT_EQ(FileProblem(sharetest::WithPresetApplied(3)), "") << report;
}

// The folder is on a read-only disk: one box says its folder is read-only
// (not that another program holds the file), and nothing is tried again on
// a timer.
TEST_F(FaultTest, AReadOnlyFolderIsToldOnceAndNotTriedWithoutEnd) {
  const std::string before = sharetest::SettingsFileText();
  MountReadOnly();
  if (Stopped()) return;
  const std::string report = Run(Arch::Own, L"run --pump 6000 HFGW_3");
  ExpectOneBox(report, L"is read-only", testsupport::SettingsFileW());
  EXPECT_EQ(FirstBoxText(report).find(L"Another program"), std::wstring::npos) << report;
  std::printf("read-only folder: %g file opens in 6 s\n", sharetest::ReportValue(report, "opens"));
  EXPECT_LE(sharetest::ReportValue(report, "opens"), 4) << report;
  EXPECT_TRUE(sharetest::SettingsFileText() == before);
}

// ---- links ----------------------------------------------------------------

struct LinkCase {
  const char* name;
  bool targetThere;
  const wchar_t* arguments;
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class LinkTest : public FaultTest, public ::testing::WithParamInterface<LinkCase> {
 protected:
  void TearDown() override {
    // Removed first: once its target goes, Wine no longer sees the link.
    const std::string link = faultdisk::UnixPath(testsupport::SettingsFileW());
    if (!link.empty()) {
      EXPECT_TRUE(faultdisk::Run({"unlink", link}).ok());
    }
    FaultTest::TearDown();
    testsupport::RemoveTree(elsewhere);
  }
  const std::wstring elsewhere = testsupport::LocalAppDataW() + L"\\GlintworkLinked" + std::to_wstring(sizeof(void*));
};

// settings.ini is a symbolic link to a file the user keeps elsewhere (a
// synced folder): a save changes that file and leaves the link a link; a
// link whose target is missing gets its target made.
TEST_P(LinkTest, TheLinkStaysALinkAndItsTargetChanges) {
  testsupport::RemoveTree(elsewhere);
  ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr));
  const std::wstring target = elsewhere + L"\\mine.ini";
  if (GetParam().targetThere) testsupport::WriteFile(target, settingstest::FileText(sharetest::UsersSettings()));
  const std::string link = faultdisk::UnixPath(testsupport::SettingsFileW());
  if (link.empty()) GTEST_SKIP() << "no symbolic links to make: not under Wine";
  ASSERT_TRUE(DeleteFileW(testsupport::SettingsFileW().c_str()));
  const faultdisk::Answer made = faultdisk::Run({"link", faultdisk::UnixPath(target), link});
  ASSERT_TRUE(made.ok()) << made.line;

  const std::string report = Run(Arch::Own, GetParam().arguments);
  const faultdisk::Answer still = faultdisk::Run({"readlink", link});
  EXPECT_EQ(still.line, "ok " + faultdisk::UnixPath(target)) << "settings.ini is no longer the link";
  settingstest::ForgetCachedProfile(testsupport::SettingsFile());
  const std::string linked = testsupport::ReadFile(target);
  if (GetParam().targetThere)
    EXPECT_EQ(settingstest::CompareSections(linked, sharetest::WithPresetApplied(3)), "") << report << linked;
  else
    EXPECT_EQ(linked, settingstest::FileText(settingstest::BuiltIn())) << report;
  EXPECT_FALSE(testsupport::FileExists(testsupport::SettingsFile() + ".tmp"));
  EXPECT_EQ(GetFileAttributesW((target + L".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

INSTANTIATE_TEST_SUITE_P(Links, LinkTest,
                         ::testing::Values(LinkCase{"ToAFileElsewhere", true, L"run HFGW_3"},
                                           LinkCase{"ToAMissingFile", false, L"start"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a folder in the file's place -----------------------------------------

// A sync tool puts a folder where settings.ini was, while the host runs; two
// actions fail with one box. The user puts a file of their own back (another
// preset 4 and mode): the next action's save writes what this instance
// changed, the active font, and nothing else.
TEST_F(FaultTest, AFolderInTheFilesPlaceIsToldOnceAndNothingElseIsWrittenOnceTheFileIsBack) {
  const NamedEvent up("up"), folder("folder"), acted("acted"), restored("restored");
  HelperRun a(Arch::Own, L"run --pump 500 @signal " + up.name() + L" @wait " + folder.name() +
                             L" HFGW_2 HFGW_3 @signal " + acted.name() + L" @wait " + restored.name() + L" HFGW_3");
  ASSERT_TRUE(up.WaitFor(30000));
  ASSERT_TRUE(DeleteFileW(testsupport::SettingsFileW().c_str()));
  ASSERT_TRUE(CreateDirectoryW(testsupport::SettingsFileW().c_str(), nullptr));
  folder.Set();
  ASSERT_TRUE(acted.WaitFor(30000));
  Sleep(500);
  ASSERT_TRUE(RemoveDirectoryW(testsupport::SettingsFileW().c_str()));
  Settings back = sharetest::UsersSettings();
  back.mode = 0;
  back.presets[3] = {-50, 22, 400, "Georgia"};
  settingstest::PutSettingsFile(settingstest::FileText(back));
  restored.Set();
  const std::string report = Finish(a);
  ExpectOneBox(report, L"A folder has the file's name", testsupport::SettingsFileW());
  Settings expected = back;
  expected.active = sharetest::UsersSettings().presets[2];
  EXPECT_EQ(FileProblem(expected), "") << report << sharetest::SettingsFileText();
}

// ---- the host closed beside a stuck instance --------------------------------

// Instance B is stuck inside its step for 4 s (its lock held); the user runs
// "Set Font to #2" in A and closes A's host at once. Nothing in A waits
// longer than the lock's bound, and A's change is kept beside the file: B's
// older save lands first, and the next start of any instance takes A's
// change in.
TEST_F(FaultTest, TheHostClosedBesideAStuckInstanceKeepsItsChangeForTheNextStart) {
  const NamedEvent stuck("b-stuck");
  HelperRun b(Arch::Own, L"run --stall 4000 --stalled " + stuck.name() + L" --pump 300 HFGW_3");
  ASSERT_TRUE(stuck.WaitFor(30000));  // B is inside its step's rename now
  const std::string reportA = Run(Arch::Own, L"run HFGW_2 @unload @end");
  std::printf("beside a stuck instance: the action %.1f ms, the unload call %.1f ms\n",
              sharetest::ReportValue(reportA, "actions_ms"), sharetest::ReportValue(reportA, "unload_ms"));
  EXPECT_LT(sharetest::ReportValue(reportA, "actions_ms"), 1500) << reportA;
  EXPECT_LT(sharetest::ReportValue(reportA, "unload_ms"), 1500) << reportA;
  Finish(b);
  EXPECT_EQ(FileProblem(sharetest::WithPresetApplied(3)), "") << "B's save did not land";

  const std::string reportC = Run(Arch::Own, L"start");
  EXPECT_EQ(FileProblem(sharetest::WithPresetApplied(2)), "") << reportA << reportC;
  EXPECT_FALSE(testsupport::FileExists(testsupport::SettingsFile() + ".waiting"));
}

// ---- a save from a thread without a message loop ----------------------------

// An extension runs "Set Font to #3" from a thread of its own, which takes no
// messages, while another program holds the file. The host's main thread
// tries again, and the save lands while the host runs: no unload call.
TEST_F(FaultTest, ASaveFromAThreadWithoutAMessageLoopLandsWhileTheHostRuns) {
  const NamedEvent up("up"), held("held"), acted("acted");
  HelperRun a(Arch::Own, L"run @signal " + up.name() + L" @wait " + held.name() + L" @thread HFGW_3 @signal " +
                             acted.name() + L" @sleep 2500 @end");
  ASSERT_TRUE(up.WaitFor(30000));
  {
    FileHolder holder(0);
    ASSERT_TRUE(holder.holding());
    held.Set();
    ASSERT_TRUE(acted.WaitFor(30000));
    Sleep(700);
  }
  const std::string report = Finish(a);
  EXPECT_EQ(FileProblem(sharetest::WithPresetApplied(3)), "") << report;
}

// ---- two instances change one key while the file is held ---------------------

struct Order {
  const char* name;
  const wchar_t* afterA;  // instance A's steps once both changed the key
  const wchar_t* afterB;
};
void PrintTo(const Order& c, std::ostream* os) { *os << c.name; }

class TwoChangesTest : public FaultTest, public ::testing::WithParamInterface<Order> {
 protected:
  // What the helper's @show found in a control of its settings window.
  static std::string Shown(const std::string& report, const std::string& id) {
    const std::string mark = "shown " + id + " ";
    const size_t at = report.find(mark);
    if (at == std::string::npos) return "(not shown)";
    const size_t end = report.find_first_of("\r\n", at);
    return report.substr(at + mark.size(), end - at - mark.size());
  }
};

// A sets preset 2's height to -30 in its settings window and presses APPLY;
// B sets it to -33 after, while another program holds the file. Whichever
// instance's retry comes first, the later change (B's) is what the file
// ends with, and both windows show it.
TEST_P(TwoChangesTest, TheLaterChangeWinsAndBothWindowsShowIt) {
  const NamedEvent upA("a-up"), upB("b-up"), held("held"), actedA("a-acted"), actedB("b-acted");
  HelperRun a(Arch::Own, L"run --pump 100 @signal " + upA.name() + L" @wait " + held.name() +
                             L" @gui @type 1023 -30 @click 1099 @signal " + actedA.name() + L" @wait " + actedB.name() +
                             L" " + GetParam().afterA + L" @show 1023");
  HelperRun b(Arch::Own, L"run --pump 100 @signal " + upB.name() + L" @wait " + actedA.name() +
                             L" @gui @type 1023 -33 @click 1099 @signal " + actedB.name() + L" " + GetParam().afterB +
                             L" @show 1023");
  ASSERT_TRUE(upA.WaitFor(30000));
  ASSERT_TRUE(upB.WaitFor(30000));
  {
    FileHolder holder(0);
    ASSERT_TRUE(holder.holding());
    held.Set();
    ASSERT_TRUE(actedB.WaitFor(30000));
  }
  const std::string reportA = Finish(a), reportB = Finish(b);
  Settings expected = sharetest::UsersSettings();
  expected.presets[1].height = -33;
  EXPECT_EQ(FileProblem(expected), "") << reportA << reportB;
  EXPECT_EQ(Shown(reportA, "1023"), "-33") << reportA;
  EXPECT_EQ(Shown(reportB, "1023"), "-33") << reportB;
}

INSTANTIATE_TEST_SUITE_P(Orders, TwoChangesTest,
                         ::testing::Values(
                             // A takes no message for a while: B's retry comes first.
                             Order{"TheLaterChangeTriedFirst", L"@block 1500 @sleep 2000", L"@sleep 3500"},
                             Order{"TheEarlierChangeTriedFirst", L"@sleep 3500", L"@block 1500 @sleep 2000"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- what a save leaves on the disk ----------------------------------------

// Every file a save puts in place was flushed to the disk after its last
// write and before its rename: a first start's new file, and each action's.
TEST_F(FaultTest, EverySaveFlushesItsCopyBeforeTheRename) {
  testsupport::RemoveSettings();
  const std::string report = Run(Arch::Own, L"run HFGW_1 HFGW_2 HFGW_RESET");
  EXPECT_GE(sharetest::ReportValue(report, "moves"), 4) << report;
  EXPECT_EQ(sharetest::ReportValue(report, "moves_flushed"), sharetest::ReportValue(report, "moves")) << report;
}

}  // namespace
