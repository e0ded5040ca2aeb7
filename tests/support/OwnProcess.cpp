#include "OwnProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {
namespace {

// Set in the child's environment to the test it runs.
constexpr wchar_t kChildVariable[] = L"GLINTWORK_OWN_PROCESS_TEST";

std::wstring Widen(const std::string& text) {
  return std::wstring(text.begin(), text.end());  // gtest names are ASCII
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::towupper(text[i]) != std::towupper(prefix[i])) return false;
  return true;
}

// This process's environment less what would make the child act as more
// than one test of its own: GoogleTest's flags (an XML report the child would
// write over the parent's, a repeat, a shard, a shuffle), plus the marker.
std::vector<wchar_t> ChildEnvironment(const std::wstring& testName) {
  std::vector<std::wstring> entries;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
      const std::wstring text(entry);
      if (StartsWithNoCase(text, L"GTEST_") || StartsWithNoCase(text, L"XML_OUTPUT_FILE=") ||
          StartsWithNoCase(text, L"TEST_PREMATURE_EXIT_FILE=") ||
          StartsWithNoCase(text, std::wstring(kChildVariable) + L"="))
        continue;
      entries.push_back(text);
    }
    FreeEnvironmentStringsW(block);
  }
  entries.push_back(std::wstring(kChildVariable) + L"=" + testName);
  // The block is kept in the system's order: by name, without regard to case,
  // the drive entries ("=C:=...") first.
  std::stable_sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(a.c_str(), b.c_str()) < 0;
  });
  std::vector<wchar_t> block;
  for (const std::wstring& entry : entries) {
    block.insert(block.end(), entry.begin(), entry.end());
    block.push_back(L'\0');
  }
  block.push_back(L'\0');
  return block;
}

std::string ReadAll(HANDLE file) {
  std::string text;
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  return text;
}

struct ChildRun {
  bool started = false;
  bool timedOut = false;
  DWORD exitCode = 0;
  DWORD startError = 0;
  std::string output;
};

ChildRun RunChild(const std::string& testName, DWORD timeoutMs) {
  ChildRun run;
  wchar_t program[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, program, static_cast<DWORD>(std::size(program)));
  if (length == 0 || length >= std::size(program)) {
    run.startError = GetLastError();
    return run;
  }

  // The child's output goes to a file rather than a pipe: a program the child
  // starts in turn may keep a pipe open long after the child has ended.
  wchar_t folder[MAX_PATH];
  wchar_t path[MAX_PATH];
  if (GetTempPathW(MAX_PATH, folder) == 0 || GetTempFileNameW(folder, L"gwt", 0, path) == 0) {
    run.startError = GetLastError();
    return run;
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE output = CreateFileW(path, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (output == INVALID_HANDLE_VALUE) {
    run.startError = GetLastError();
    DeleteFileW(path);
    return run;
  }
  HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                             nullptr);

  std::wstring command = L"\"" + std::wstring(program) + L"\" --gtest_filter=" + Widen(testName) +
                         L" --gtest_color=no";
  if (GTEST_FLAG_GET(also_run_disabled_tests)) command += L" --gtest_also_run_disabled_tests";
  std::vector<wchar_t> commandLine(command.begin(), command.end());
  commandLine.push_back(L'\0');
  std::vector<wchar_t> environment = ChildEnvironment(Widen(testName));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION process{};
  std::fflush(stdout);
  std::fflush(stderr);
  run.started = CreateProcessW(program, commandLine.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                               environment.data(), nullptr, &startup, &process) != FALSE;
  if (!run.started) {
    run.startError = GetLastError();
  } else {
    CloseHandle(process.hThread);
    if (WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0) {
      run.timedOut = true;
      TerminateProcess(process.hProcess, 1);
      WaitForSingleObject(process.hProcess, 10 * 1000);
    }
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hProcess);
    run.output = ReadAll(output);
  }
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  CloseHandle(output);
  return run;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The child's verdict, as GoogleTest's own lines for the test put it.
void Report(const std::string& testName, const ChildRun& run, DWORD timeoutMs) {
  if (!run.started) {
    ADD_FAILURE() << "could not start " << testName << " in a process of its own: error " << run.startError;
    return;
  }
  if (run.timedOut) {
    ADD_FAILURE() << testName << " did not end within " << timeoutMs / 1000.0
                  << " s in its own process and was ended; its output:\n"
                  << run.output;
    return;
  }
  const bool passed = Contains(run.output, "[       OK ] " + testName + " (");
  const bool skipped = Contains(run.output, "[  SKIPPED ] " + testName + " (");
  if (run.exitCode == 0 && passed) return;
  if (run.exitCode == 0 && skipped) {
    // GTEST_SKIP returns from the function it is in: a lambda of its own.
    [&] { GTEST_SKIP() << "skipped in its own process; its output:\n" << run.output; }();
    return;
  }
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(run.exitCode));
  ADD_FAILURE() << testName << " failed in its own process (exit code " << code << "); its output:\n"
                << run.output;
}

}  // namespace

bool IsOwnProcessChild() { return GetEnvironmentVariableW(kChildVariable, nullptr, 0) > 0; }

bool RanInOwnProcess(OwnProcessWhen when, DWORD timeoutMs) {
  if (IsOwnProcessChild()) return false;
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  // One test in one run: the process is already the case's own.
  if (when == OwnProcessWhen::UnlessAlone && unit.test_to_run_count() == 1 && GTEST_FLAG_GET(repeat) == 1)
    return false;

  const ::testing::TestInfo* test = unit.current_test_info();
  if (test == nullptr) {
    ADD_FAILURE() << "RanInOwnProcess is for a test's SetUp or body";
    return false;
  }
  // SetUp and the body may both ask: the child runs once per run of the test
  // (a repeated run meets the same test again, started later).
  static const ::testing::TestInfo* ranFor = nullptr;
  static ::testing::TimeInMillis ranAt = -1;
  const ::testing::TimeInMillis startedAt = test->result()->start_timestamp();
  if (test == ranFor && startedAt == ranAt) return true;
  ranFor = test;
  ranAt = startedAt;
  const std::string name = std::string(test->test_suite_name()) + "." + test->name();
  const ChildRun run = RunChild(name, timeoutMs);
  Report(name, run, timeoutMs);
  return true;
}

}  // namespace testsupport
