/*
 * Loops over CreateProcessW until it succeeds, fails with an error other than
 * ERROR_INTERNAL_ERROR, or has used up its tries.
 */
#include "ChildStart.h"

#include <cstdio>

namespace testsupport {

bool StartChild(const std::wstring& what, const wchar_t* application, wchar_t* commandLine, bool inheritHandles,
                DWORD flags, void* environment, const STARTUPINFOW& startup, PROCESS_INFORMATION& process,
                DWORD& error) {
  constexpr int kStarts = 3;
  for (int start = 1;; ++start) {
    STARTUPINFOW info = startup;
    if (CreateProcessW(application, commandLine, nullptr, nullptr, inheritHandles ? TRUE : FALSE, flags, environment,
                       nullptr, &info, &process))
      return true;
    error = GetLastError();
    // With kStarts at 3, the third failure returns here before the message, so at most two lines
    // and two pauses occur.
    if (error != ERROR_INTERNAL_ERROR || start == kStarts) return false;
    std::printf("%s%ls (error %lu): starting it once more\n", kChildNotStartedLine, what.c_str(),
                static_cast<unsigned long>(error));
    std::fflush(stdout);
    Sleep(200);
  }
}

}  // namespace testsupport
