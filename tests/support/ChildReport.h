#pragma once
// What a test program says of its child processes (a case's own process, a
// helper), in lines the runner (tests/support/RunProgram.cmake) reads: a
// child's output is quoted so that its lines, GoogleTest's closing lines among
// them, are never taken for the program's own, and a child that crashed is
// named, so that the crash is pinned on it and not on the program.
#include <windows.h>

#include <string>

namespace testsupport {

// Every line of a child's output that a program passes on begins with this.
inline constexpr char kQuotedLine[] = "  | ";

// A line of its own, on standard output: "A child process crashed: <what>:
// exception 0xC0000005 (access violation)".
inline constexpr char kChildCrashedLine[] = "A child process crashed: ";

// The output with kQuotedLine before each of its lines.
std::string Quoted(const std::string& output);

// "0xC0000005 (access violation)" when the exit code is an exception's (a
// crash), "" when it is one a program gives itself.
std::string ExceptionName(DWORD exitCode);

// Prints the kChildCrashedLine for the child `what` when its exit code is an
// exception's; whether it was.
bool ReportCrash(const std::wstring& what, DWORD exitCode);

}  // namespace testsupport
