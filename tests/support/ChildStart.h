#pragma once
// Starting a child process, for every test and benchmark that makes one.
//
// Under load Wine now and then loses a new process before it is up, and
// CreateProcessW then fails with ERROR_INTERNAL_ERROR. That says nothing of
// the test, so such a start is made again (twice at most), and each time a
// line that begins with kChildNotStartedLine goes to standard output, where
// the run's summary finds it and names the test program. Any other failure to
// start is the caller's to report.
#include <windows.h>

#include <string>

namespace testsupport {

inline constexpr char kChildNotStartedLine[] = "Wine did not start ";

// CreateProcessW's arguments, less the security attributes and the folder;
// `what` names the child in the line above. False, with GetLastError()'s code
// in `error`, when the child could not be started.
bool StartChild(const std::wstring& what, const wchar_t* application, wchar_t* commandLine, bool inheritHandles,
                DWORD flags, void* environment, const STARTUPINFOW& startup, PROCESS_INFORMATION& process,
                DWORD& error);

}  // namespace testsupport
