#pragma once
// Runs a program as a child process and gives what it wrote to its standard
// output, for tests and benchmarks whose work runs in processes of their own.
#include <windows.h>

#include <string>

namespace testsupport {

// commandLine as CreateProcessW takes it. exitCode is the child's, or
// DWORD(-1) when it could not be started. A child that crashed is named on
// standard output (ChildReport.h); one that Wine lost after it was created
// (ChildMark.h) is started again.
std::string RunForOutput(const std::wstring& commandLine, DWORD& exitCode);

}  // namespace testsupport
