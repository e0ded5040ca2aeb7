#include "ChildOutput.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "ChildMark.h"
#include "ChildReport.h"
#include "ChildStart.h"

namespace testsupport {

namespace {

// One run of the child; false when it could not be started.
bool RunOnce(const std::wstring& commandLine, const ChildMark& mark, std::string& text, DWORD& exitCode) {
  std::wstring command = commandLine;
  HANDLE readEnd = nullptr;
  PROCESS_INFORMATION process{};
  BOOL started = FALSE;
  {
    // One child at a time is made: a child started meanwhile from another
    // thread would inherit this pipe's write end too, and the read below
    // would wait for that child to end.
    static std::mutex creating;
    const std::lock_guard<std::mutex> hold(creating);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return false;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::vector<wchar_t> environment = mark.Environment();
    mark.Clear();
    DWORD error = 0;
    started = StartChild(commandLine, nullptr, command.data(), true, CREATE_UNICODE_ENVIRONMENT, environment.data(),
                         startup, process, error);
    CloseHandle(writeEnd);
  }
  if (started) {
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(readEnd);
  return started != FALSE;
}

}  // namespace

std::string RunForOutput(const std::wstring& commandLine, DWORD& exitCode) {
  const ChildMark mark;
  // A child that Wine lost after it was created is started again, as one
  // that it did not create (ChildStart.h), twice at most.
  constexpr int kStarts = 3;
  std::string text;
  for (int start = 1; start <= kStarts; ++start) {
    text.clear();
    exitCode = DWORD(-1);
    if (!RunOnce(commandLine, mark, text, exitCode)) return "";
    if (!mark.Lost(ChildMark::ProgramOf(commandLine), exitCode, text) || start == kStarts) break;
    std::printf("%s%ls (it ended before its own code ran, exit 0, nothing printed): starting it once more\n",
                kChildNotStartedLine, commandLine.c_str());
    std::fflush(stdout);
  }
  ReportCrash(commandLine, exitCode);
  return text;
}

}  // namespace testsupport
