#include "OwnProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ChildMark.h"
#include "ChildReport.h"
#include "ChildStart.h"

namespace testsupport {
namespace {

// Set in the child's environment to the test it runs.
constexpr wchar_t kChildVariable[] = L"GLINTWORK_OWN_PROCESS_TEST";

std::wstring Widen(const std::string& text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  if (length > 0)
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(length), '\0');
  if (length > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                        nullptr);
  return narrow;
}

// Whether a pattern of OwnProcessFilter matches the name, as gtest matches it.
bool MatchesFilter(const std::string& pattern, const std::string& name) {
  if (pattern.size() != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

// gtest leaves out a test whose suite or own name starts "DISABLED_" (after
// a parameterised prefix's '/'), unless asked to run those too.
bool IsDisabledName(const std::string& name) {
  return name.rfind("DISABLED_", 0) == 0 || name.find("/DISABLED_") != std::string::npos;
}

// The other tests that the child's filter would select with this one.
std::vector<std::string> AlsoSelected(const std::string& testName, const std::string& filter) {
  std::vector<std::string> others;
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  const bool withDisabled = GTEST_FLAG_GET(also_run_disabled_tests);
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const ::testing::TestInfo& info = *suite.GetTestInfo(t);
      const std::string name = std::string(suite.name()) + "." + info.name();
      if (name == testName || !MatchesFilter(filter, name)) continue;
      if (!withDisabled && (IsDisabledName(suite.name()) || IsDisabledName(info.name()))) continue;
      others.push_back(name);
    }
  }
  return others;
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
  return EnvironmentBlock(std::move(entries));
}

std::string ReadAll(HANDLE file) {
  std::string text;
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  return text;
}

// The bounds on a child: at most this long in all (the caller's), and under
// the runner, which ends a program silent for a while or long in one case
// (tests/support/RunProgram.cmake), the bounds it gives for a case's own
// process: "<silent ms> <total ms>", each short of its own, so that this
// process reports the child, output and all, and goes on with its other
// cases before the runner would end it.
struct Bounds {
  DWORD totalMs;
  DWORD silentMs;  // INFINITE: none
};

Bounds ChildBounds(DWORD timeoutMs) {
  Bounds bounds{timeoutMs, INFINITE};
  wchar_t text[64] = L"";
  const DWORD length = GetEnvironmentVariableW(L"GLINTWORK_OWN_PROCESS_BOUNDS", text, 64);
  unsigned long silent = 0, total = 0;
  if (length > 0 && length < 64 && std::swscanf(text, L"%lu %lu", &silent, &total) == 2) {
    if (silent > 0) bounds.silentMs = static_cast<DWORD>(silent);
    if (total > 0 && total < bounds.totalMs) bounds.totalMs = static_cast<DWORD>(total);
  }
  return bounds;
}

struct ChildRun {
  bool started = false;
  bool timedOut = false;  // past the bound in all
  bool silent = false;    // past the bound on silence
  DWORD exitCode = 0;
  DWORD startError = 0;
  std::string output;
};

// Waits for the child, within the bounds; the child's output file grows as
// it prints. A child that prints now and then for longer than this process
// may be silent is told of in a quoted line of progress, so that this
// process is not taken for silent while its case prints.
void Wait(const std::string& testName, HANDLE process, HANDLE output, const Bounds& bounds, ChildRun& run) {
  const ULONGLONG started = GetTickCount64();
  ULONGLONG lastGrowth = started;
  ULONGLONG lastSaid = started;
  LARGE_INTEGER lastSize{};
  for (;;) {
    if (WaitForSingleObject(process, 100) == WAIT_OBJECT_0) return;
    const ULONGLONG now = GetTickCount64();
    LARGE_INTEGER size{};
    if (GetFileSizeEx(output, &size) && size.QuadPart != lastSize.QuadPart) {
      lastSize = size;
      lastGrowth = now;
    }
    // Printing still: it grew in the later half of the time since the last
    // such line (not only at its start, when GoogleTest names the case).
    if (bounds.silentMs != INFINITE && now - lastSaid >= bounds.silentMs / 2 &&
        lastGrowth - lastSaid >= (now - lastSaid) / 2) {
      std::printf("%s(%s, in its own process: printing, %.0f s)\n", kQuotedLine, testName.c_str(),
                  (now - started) / 1000.0);
      std::fflush(stdout);
      lastSaid = now;
    }
    if (now - started >= bounds.totalMs) {
      run.timedOut = true;
    } else if (bounds.silentMs != INFINITE && now - lastGrowth >= bounds.silentMs) {
      run.silent = true;
    } else {
      continue;
    }
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 10 * 1000);
    return;
  }
}

ChildRun RunChild(const std::string& testName, const Bounds& bounds) {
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

  std::wstring command = L"\"" + std::wstring(program) + L"\" --gtest_filter=" + Widen(OwnProcessFilter(testName)) +
                         L" --gtest_color=no";
  if (GTEST_FLAG_GET(also_run_disabled_tests)) command += L" --gtest_also_run_disabled_tests";
  const ChildMark mark;
  std::vector<wchar_t> environment = mark.Environment(ChildEnvironment(Widen(testName)).data());
  const std::wstring what = L"the process of its own for " + Widen(testName);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = output;
  // A child that Wine lost after it was created is started again, as one
  // that it did not create (ChildStart.h), twice at most.
  constexpr int kStarts = 3;
  for (int start = 1; start <= kStarts; ++start) {
    std::vector<wchar_t> commandLine(command.begin(), command.end());
    commandLine.push_back(L'\0');
    PROCESS_INFORMATION process{};
    std::fflush(stdout);
    std::fflush(stderr);
    mark.Clear();
    SetFilePointer(output, 0, nullptr, FILE_BEGIN);
    SetEndOfFile(output);
    run = ChildRun{};
    run.started = StartChild(what, program, commandLine.data(), true, CREATE_UNICODE_ENVIRONMENT, environment.data(),
                             startup, process, run.startError);
    if (!run.started) break;
    CloseHandle(process.hThread);
    Wait(testName, process.hProcess, output, bounds, run);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hProcess);
    run.output = ReadAll(output);
    if (run.timedOut || run.silent || !mark.Lost(program, run.exitCode, run.output) || start == kStarts) break;
    std::printf("%s%ls (it ended before its own code ran, exit 0, nothing printed): starting it once more\n",
                kChildNotStartedLine, what.c_str());
    std::fflush(stdout);
  }
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  CloseHandle(output);
  return run;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Whether the text has this whole line (ended "\n" or "\r\n").
bool HasLine(const std::string& text, const std::string& line) {
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
    const size_t end = at + line.size();
    if ((at == 0 || text[at - 1] == '\n') && (end == text.size() || text[end] == '\r' || text[end] == '\n'))
      return true;
  }
  return false;
}

// The child's verdict, as GoogleTest's own lines for the test put it. The
// child's output is quoted (ChildReport.h): its lines are not this program's.
void Report(const std::string& testName, const ChildRun& run, const Bounds& bounds) {
  if (!run.started) {
    ADD_FAILURE() << "could not start " << testName << " in a process of its own: error " << run.startError;
    return;
  }
  if (run.timedOut || run.silent) {
    if (run.timedOut)
      ADD_FAILURE() << testName << " did not end within " << bounds.totalMs / 1000.0
                    << " s in its own process and was ended; its output:\n"
                    << Quoted(run.output);
    else
      ADD_FAILURE() << testName << " printed nothing for " << bounds.silentMs / 1000.0
                    << " s in its own process and was ended; its output:\n"
                    << Quoted(run.output);
    return;
  }
  const std::string exception = ExceptionName(run.exitCode);
  if (!exception.empty()) {
    ReportCrash(L"the process of its own for " + Widen(testName), run.exitCode);
    ADD_FAILURE() << testName << " ended with exception " << exception << " in its own process; its output:\n"
                  << Quoted(run.output);
    return;
  }
  // Exactly this test ran there (a filter cannot say more than a pattern, so
  // the child's own lines are read by the test's exact name).
  const bool ran = HasLine(run.output, "[ RUN      ] " + testName) &&
                   HasLine(run.output, "[==========] Running 1 test from 1 test suite.");
  const bool passed = ran && Contains(run.output, "[       OK ] " + testName + " (");
  const bool skipped = ran && Contains(run.output, "[  SKIPPED ] " + testName + " (");
  if (run.exitCode == 0 && passed) return;
  if (run.exitCode == 0 && skipped) {
    // GTEST_SKIP returns from the function it is in: a lambda of its own.
    [&] { GTEST_SKIP() << "skipped in its own process; its output:\n" << Quoted(run.output); }();
    return;
  }
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(run.exitCode));
  if (!ran) {
    ADD_FAILURE() << testName << " did not run alone in its own process (exit code " << code << "); its output:\n"
                  << Quoted(run.output);
    return;
  }
  ADD_FAILURE() << testName << " failed in its own process (exit code " << code << "); its output:\n"
                << Quoted(run.output);
}

}  // namespace

std::string OwnProcessFilter(const std::string& testName) {
  // gtest's filter has no escapes: ':' and '-' split it, '*' and '?' are
  // wildcards, and the command line has its own quoting. Every character but
  // these stands for itself; '?' stands for any one.
  std::string filter = testName;
  for (char& c : filter)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
          c == '/'))
      c = '?';
  return filter;
}

bool IsOwnProcessChild() { return GetEnvironmentVariableW(kChildVariable, nullptr, 0) > 0; }

bool RanInOwnProcess(OwnProcessWhen when, DWORD timeoutMs) {
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  if (IsOwnProcessChild()) {
    // The child runs the one test it was started for, by its exact name.
    const ::testing::TestInfo* test = unit.current_test_info();
    wchar_t wanted[4096] = L"";
    const DWORD length = GetEnvironmentVariableW(kChildVariable, wanted, static_cast<DWORD>(std::size(wanted)));
    const std::string name =
        test == nullptr ? std::string() : std::string(test->test_suite_name()) + "." + test->name();
    const std::string want = length < std::size(wanted) ? Narrow(wanted) : std::string();
    if (name != want) {
      ADD_FAILURE() << "a process started for " << want << " runs " << name;
      return true;
    }
    return false;
  }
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
  const std::vector<std::string> others = AlsoSelected(name, OwnProcessFilter(name));
  if (!others.empty()) {
    std::string list;
    for (const std::string& other : others) list += "\n  " + other;
    ADD_FAILURE() << name << " cannot be run alone in a process of its own: its name differs only in characters "
                  << "that a test filter cannot name from" << list;
    return true;
  }
  const Bounds bounds = ChildBounds(timeoutMs);
  const ChildRun run = RunChild(name, bounds);
  Report(name, run, bounds);
  return true;
}

}  // namespace testsupport
