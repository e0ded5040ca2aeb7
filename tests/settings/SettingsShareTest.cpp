// Host instances of both architectures that share settings.ini: writers apply
// presets in a loop while other instances keep starting, and a reader samples
// the file between their steps. No start reads a fallback for a key the file
// holds, no sample shows a factory value, a duplicate section or a cut-short
// file, and the file ends with the values of an action that came last.
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "SettingsFiles.h"
#include "SharedFile.h"
#include "settings/SettingsFileLock.h"

using sharetest::Arch;
using sharetest::StuckHolder;

namespace {

class SharedSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::RemoveSettings(); }
  void TearDown() override { testsupport::RemoveSettings(); }

  // Skipped, with the reason, when the other architecture was not built here.
  static bool HelpersThere(const std::vector<Arch>& archs) {
    for (const Arch arch : archs)
      if (!sharetest::HelperExists(arch)) return false;
    return true;
  }
};

struct SharedRun {
  const char* name;
  std::vector<Arch> writers;
  std::vector<Arch> starters;
  DWORD actionPeriodMs;
};
void PrintTo(const SharedRun& c, std::ostream* os) { *os << c.name; }

class SharedRunTest : public SharedSettingsTest, public ::testing::WithParamInterface<SharedRun> {};

TEST_P(SharedRunTest, NoStartReadsAHalfWrittenFileAndNoActionIsLost) {
  std::vector<Arch> all = GetParam().writers;
  all.insert(all.end(), GetParam().starters.begin(), GetParam().starters.end());
  if (!HelpersThere(all)) GTEST_SKIP() << "the other architecture's build is not beside this one";

  sharetest::RunPlan plan;
  plan.writers = GetParam().writers;
  plan.starters = GetParam().starters;
  plan.actionPeriodMs = GetParam().actionPeriodMs;
  plan.milliseconds = 4000;
  const sharetest::RunResult r = sharetest::RunSharedFile(plan);
  for (const std::string& e : r.errors) ADD_FAILURE() << e;
  EXPECT_GT(r.actions, 0);
  EXPECT_GT(r.starts, 0);
  EXPECT_GT(r.samples, 0);
  EXPECT_EQ(r.startsWithFallback, 0);
  EXPECT_EQ(r.startWrites, 0);  // each start found the file complete
  EXPECT_EQ(r.tornSamples, 0);
  EXPECT_EQ(r.factorySamples, 0);
  EXPECT_EQ(r.duplicateSamples, 0);
  EXPECT_EQ(r.finalProblem, "");
  // What the run saw, for the record.
  std::printf("%d actions, %d starts, %d samples, longest wait for the file %.2f ms\n", r.actions, r.starts, r.samples,
              r.longestWaitMs);
}

INSTANTIATE_TEST_SUITE_P(
    Instances, SharedRunTest,
    ::testing::Values(SharedRun{"OneWriterOneStarter", {Arch::Own}, {Arch::Own}, 0},
                      SharedRun{"WriterOfTheOtherArchitecture", {Arch::Other}, {Arch::Own}, 0},
                      SharedRun{"TwoWritersOfBothArchitecturesAndAStarter", {Arch::Own, Arch::Other}, {Arch::Other}, 0},
                      SharedRun{"SlowWriterAndStartersOfBoth", {Arch::Own}, {Arch::Own, Arch::Other}, 100}),
    [](const auto& info) { return std::string(info.param.name); });

// Another instance that keeps the file longer than the user-interface thread
// may wait: an action and a start-up each return within the bound, nothing is
// written meanwhile, and once the file is free the action's save and the
// start's read reach it.
TEST_F(SharedSettingsTest, AnInstanceHoldingTheFileTooLongDelaysTheWorkButLosesNothing) {
  settingstest::PutSettingsFile(settingstest::FileText(sharetest::UsersSettings()));
  // This process holds the file for 2.5 s; meanwhile another instance starts
  // and runs an action, and keeps its messages going until 3 s after.
  std::string report;
  {
    StuckHolder holder;
    std::thread([&holder] {
      Sleep(2500);
      holder.Release();
    }).detach();
    DWORD code = 0;
    // The start waits for the file, gives up after the bound, and reads it
    // once it is free: "Set Font to #3" then applies the user's preset 3.
    report = sharetest::RunHelper(Arch::Own, L"run --pump 3000 HFGW_3", code);
    ASSERT_EQ(code, 0u) << report;
  }
  EXPECT_LE(sharetest::ReportValue(report, "longest_wait_ms"), double(kSettingsLockWaitMs) + 250) << report;
  settingstest::ForgetCachedProfile(testsupport::SettingsFile());
  EXPECT_EQ(settingstest::CompareSections(testsupport::ReadFile(testsupport::SettingsFile()),
                                          sharetest::WithPresetApplied(3)),
            "");
}

// An instance that ended while it held the file leaves the mutex abandoned:
// the next one takes it over at once.
TEST_F(SharedSettingsTest, AMutexLeftByAnInstanceThatEndedIsTakenOver) {
  settingstest::PutSettingsFile(settingstest::FileText(sharetest::UsersSettings()));
  HANDLE owned = nullptr;
  std::thread([&owned] {
    owned = CreateMutexW(nullptr, FALSE, kSettingsLockName);
    WaitForSingleObject(owned, INFINITE);
  }).join();  // the thread ends holding it
  DWORD code = 0;
  const std::string report = sharetest::RunHelper(Arch::Own, L"run HFGW_4", code);
  ASSERT_EQ(code, 0u) << report;
  CloseHandle(owned);
  EXPECT_EQ(sharetest::ReportValue(report, "fallbacks"), 0) << report;
  EXPECT_LT(sharetest::ReportValue(report, "longest_wait_ms"), 500) << report;
  settingstest::ForgetCachedProfile(testsupport::SettingsFile());
  EXPECT_EQ(settingstest::CompareSections(testsupport::ReadFile(testsupport::SettingsFile()),
                                          sharetest::WithPresetApplied(4)),
            "");
}

}  // namespace
