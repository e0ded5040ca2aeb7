#include "ChildOutput.h"

#include <mutex>

#include "ChildStart.h"

namespace testsupport {

std::string RunForOutput(const std::wstring& commandLine, DWORD& exitCode) {
  exitCode = DWORD(-1);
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
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return "";
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    DWORD error = 0;
    started = StartChild(commandLine, nullptr, command.data(), true, 0, nullptr, startup, process, error);
    CloseHandle(writeEnd);
  }
  std::string text;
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
  return text;
}

}  // namespace testsupport
