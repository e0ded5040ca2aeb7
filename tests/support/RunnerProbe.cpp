// A stand-in test program for the runner's own test (RunnerRules.cmake).
// GLINTWORK_PROBE picks what it does: by default it prints GoogleTest's
// closing lines for one passed case; "crash-before-main" and
// "exit-before-main" end it in a constructor, after its first one marked that
// its own code ran; "silent" never prints.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

bool ModeIs(const char* mode) {
  char value[32];
  const DWORD length = GetEnvironmentVariableA("GLINTWORK_PROBE", value, sizeof value);
  return length > 0 && length < sizeof value && std::strcmp(value, mode) == 0;
}

const int gBeforeMain = [] {
  if (ModeIs("crash-before-main")) *static_cast<volatile int*>(nullptr) = 1;
  if (ModeIs("exit-before-main")) ExitProcess(0);
  if (ModeIs("silent")) Sleep(INFINITE);
  return 0;
}();

}  // namespace

int main() {
  std::printf("[==========] 1 test from 1 test suite ran. (0 ms total)\n[  PASSED  ] 1 test.\n");
  return gBeforeMain;
}
