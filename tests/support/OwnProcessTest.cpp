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
using testsupport::OwnProcessFilter;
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

void Append(const std::wstring& path, const std::string& text) {
  const HANDLE file =
      CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
  CloseHandle(file);
}

std::string Read(const std::wstring& path) {
  std::string text;
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(file);
  return text;
}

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

// A crash on a thread of the test's own, where no handler of the test
// framework catches it: the process ends with the exception's code.
DWORD WINAPI Crash(void*) {
  *static_cast<volatile int*>(nullptr) = 1;
  return 0;
}

void CrashesThere() {
  // Well within this bound when nothing holds the crashed process.
  if (RanInOwnProcess(OwnProcessWhen::Always, 60 * 1000)) return;
  const HANDLE thread = CreateThread(nullptr, 0, Crash, nullptr, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  ADD_FAILURE() << "the crash did not end the process";
}

TEST(OwnProcessTest, AChildThatCrashesFailsTheTestWithTheExceptionCode) {
  if (IsOwnProcessChild()) return CrashesThere();
  EXPECT_NONFATAL_FAILURE(CrashesThere(), "ended with exception 0xC0000005 (access violation)");
}

// The filter names one test whatever its name holds; '?' is any character.
TEST(OwnProcessTest, TheFilterHasNoCharacterOfTheFiltersOwnSyntax) {
  const struct {
    const char* name;
    const char* filter;
  } kCases[] = {
      {"Suite.Name", "Suite.Name"},
      {"Prefix/Suite.Name/0", "Prefix/Suite.Name/0"},
      {"Suite.with-dash", "Suite.with?dash"},
      {"-Suite.Name", "?Suite.Name"},
      {"Suite.with*star", "Suite.with?star"},
      {"Suite.with?mark", "Suite.with?mark"},
      {"Suite.a:b", "Suite.a?b"},
      {"Suite.with space", "Suite.with?space"},
      {"Suite.\"quoted\"", "Suite.?quoted?"},
      {"Suite.back\\slash", "Suite.back?slash"},
      {"Suite.caf\xc3\xa9", "Suite.caf??"},
  };
  for (const auto& c : kCases) EXPECT_EQ(OwnProcessFilter(c.name), c.filter) << c.name;
}

// Cases whose names hold the filter's own characters, registered as a
// program may register them (gtest's macros and name generators allow only
// letters, digits and '_'). Each records in a file of the parent's which test
// ran in its child: the one of that exact name, alone.
class NamedCase : public ::testing::Test {
 public:
  explicit NamedCase(std::string name) : name_(std::move(name)) {}
  void TestBody() override {
    const std::wstring ran = TempFile(L"glintwork_own_process_named.txt");
    if (!IsOwnProcessChild()) {
      DeleteFileW(ran.c_str());
      SetEnvironmentVariableW(L"OWN_PROCESS_TEST_NAMED", ran.c_str());
    }
    if (RanInOwnProcess(OwnProcessWhen::Always)) {
      EXPECT_EQ(Read(ran), name_ + "\n") << "the tests that ran in the child";
      DeleteFileW(ran.c_str());
      return;
    }
    Append(Variable(L"OWN_PROCESS_TEST_NAMED"), name_ + "\n");
  }

 private:
  std::string name_;
};

// In the parent the planted ambiguity is expected to fail; its child never runs.
class AmbiguousCase : public ::testing::Test {
 public:
  void TestBody() override {
    EXPECT_NONFATAL_FAILURE(RanInOwnProcess(OwnProcessWhen::Always), "differs only in characters");
  }
};

const bool kNamedCasesRegistered = [] {
  // "with*star" passed as it stands would select "with_a_star" too, and
  // "with-dash" would run none ("-" starts the tests left out).
  for (const char* name : {"with-dash", "with*star", "with_a_star", "a:b", "-leading", "two words"}) {
    ::testing::RegisterTest("OwnProcessNamed", name, nullptr, nullptr, __FILE__, __LINE__,
                            [name]() -> ::testing::Test* { return new NamedCase(std::string("OwnProcessNamed.") + name); });
  }
  // Two names that differ only where the filter has '?'.
  ::testing::RegisterTest("OwnProcessAmbiguous", "same-place", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> ::testing::Test* { return new AmbiguousCase; });
  ::testing::RegisterTest("OwnProcessAmbiguous", "same*place", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> ::testing::Test* { return new AmbiguousCase; });
  return true;
}();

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
  Append(Variable(L"OWN_PROCESS_TEST_RUNS"), "x");
}

}  // namespace
