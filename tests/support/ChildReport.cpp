#include "ChildReport.h"

#include <cstdio>

namespace testsupport {

std::string Quoted(const std::string& output) {
  std::string quoted;
  quoted.reserve(output.size() + output.size() / 16 + sizeof kQuotedLine);
  bool lineStart = true;
  for (const char c : output) {
    if (lineStart) quoted += kQuotedLine;
    quoted += c;
    lineStart = c == '\n';
  }
  return quoted;
}

std::string ExceptionName(DWORD code) {
  struct Known {
    DWORD code;
    const char* name;
  };
  static const Known kKnown[] = {
      {0xC0000005, "access violation"},         {0xC0000006, "in-page error"},
      {0xC000001D, "illegal instruction"},      {0xC0000025, "noncontinuable exception"},
      {0xC000008C, "array bounds exceeded"},    {0xC000008E, "floating-point division by zero"},
      {0xC0000094, "integer division by zero"}, {0xC0000095, "integer overflow"},
      {0xC0000096, "privileged instruction"},   {0xC00000FD, "stack overflow"},
      {0xC0000374, "heap corruption"},          {0xC0000409, "stack buffer overrun"},
      {0x80000003, "breakpoint"},               {0x80000002, "misaligned data"},
  };
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
  for (const Known& known : kKnown)
    if (known.code == code) return std::string(hex) + " (" + known.name + ")";
  // Any other status of error severity is an exception's too; an exit code
  // a program gives itself is small, or -1.
  if ((code & 0xF0000000) == 0xC0000000 && code != 0xFFFFFFFF) return hex;
  return "";
}

bool ReportCrash(const std::wstring& what, DWORD exitCode) {
  const std::string exception = ExceptionName(exitCode);
  if (exception.empty()) return false;
  std::fflush(stdout);
  std::printf("\n%s%ls: exception %s\n", kChildCrashedLine, what.c_str(), exception.c_str());
  std::fflush(stdout);
  return true;
}

}  // namespace testsupport
