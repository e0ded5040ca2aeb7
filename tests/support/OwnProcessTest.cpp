// The child-process mechanism itself: the case runs in another process of
// this program, once, and what happens there comes back as the test's result.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "OwnProcess.h"

namespace {

using testsupport::IsOwnProcessChild;
using testsupport::OwnProcessWhen;
using testsupport::RanInOwnProcess;

std::wstring Variable(const wchar_t* name) {
  wchar_t value[MAX_PATH] = L"";
  const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(value) : std::wstring();
}

// A file of this test's own: CTest runs the 64-bit and 32-bit programs, and a
// whole run beside the single cases, at the same time. The child is handed
// the parent's name through its environment.
std::wstring TempFile(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + std::to_wstring(GetCurrentProcessId()) + L"_" + name;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(OwnProcessTest, TheCaseRunsAloneInAnotherProcess) {
  if (!IsOwnProcessChild())
    SetEnvironmentVariableW(L"OWN_PROCESS_TEST_PARENT", std::to_wstring(GetCurrentProcessId()).c_str());
  if (RanInOwnProcess(OwnProcessWhen::Always)) return;
  const std::wstring parent = Variable(L"OWN_PROCESS_TEST_PARENT");
  ASSERT_FALSE(parent.empty());
  EXPECT_NE(parent, std::to_wstring(GetCurrentProcessId()));
  EXPECT_EQ(::testing::UnitTest::GetInstance()->test_to_run_count(), 1);
}

// The planted faults run only in the child; the parent expects their report.
void FailsThere() {
  if (RanInOwnProcess(OwnProcessWhen::Always)) return;
  ADD_FAILURE() << "planted failure";
}

TEST(OwnProcessTest, AFailureThereFailsTheTestWithTheChildsOutput) {
  if (IsOwnProcessChild()) return FailsThere();
  EXPECT_NONFATAL_FAILURE(FailsThere(), "planted failure");
}

// A program that ends part way with exit code 0 has not passed.
void EndsPartWayThere() {
  if (RanInOwnProcess(OwnProcessWhen::Always)) return;
  std::printf("ending part way\n");
  std::fflush(stdout);
  ExitProcess(0);
}

TEST(OwnProcessTest, AChildThatEndsBeforeTheTestDoesFailsIt) {
  if (IsOwnProcessChild()) return EndsPartWayThere();
  EXPECT_NONFATAL_FAILURE(EndsPartWayThere(), "exit code 0x00000000");
}

void HangsThere() {
  if (RanInOwnProcess(OwnProcessWhen::Always, 500)) return;
  Sleep(INFINITE);
}

TEST(OwnProcessTest, AChildThatHangsIsEndedAndFailsTheTest) {
  if (IsOwnProcessChild()) return HangsThere();
  EXPECT_NONFATAL_FAILURE(HangsThere(), "did not end within");
}

// A report asked of the whole run (as an IDE asks for one) is the parent's:
// the child must not write its own over it.
TEST(OwnProcessTest, TheChildWritesNoReportOfItsOwn) {
  const std::wstring report = TempFile(L"glintwork_own_process_report.xml");
  std::wstring previous;
  if (!IsOwnProcessChild()) {
    DeleteFileW(report.c_str());
    previous = Variable(L"GTEST_OUTPUT");
    SetEnvironmentVariableW(L"GTEST_OUTPUT", (L"xml:" + report).c_str());
  }
  if (RanInOwnProcess(OwnProcessWhen::Always)) {
    SetEnvironmentVariableW(L"GTEST_OUTPUT", previous.empty() ? nullptr : previous.c_str());
    EXPECT_FALSE(Exists(report));
    DeleteFileW(report.c_str());
  }
}

// SetUp and the body both ask; one child runs the case.
class OwnProcessFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!IsOwnProcessChild()) {
      DeleteFileW(runs_.c_str());
      SetEnvironmentVariableW(L"OWN_PROCESS_TEST_RUNS", runs_.c_str());
    }
    if (RanInOwnProcess(OwnProcessWhen::Always)) return;
  }
  const std::wstring runs_ = TempFile(L"glintwork_own_process_runs.txt");
};

TEST_F(OwnProcessFixture, SetUpAndBodyShareOneChild) {
  if (RanInOwnProcess(OwnProcessWhen::Always)) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(runs_.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 1u) << "runs of the child";
    DeleteFileW(runs_.c_str());
    return;
  }
  const HANDLE runs = CreateFileW(Variable(L"OWN_PROCESS_TEST_RUNS").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(runs, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(runs, "x", 1, &written, nullptr));
  CloseHandle(runs);
}

}  // namespace
