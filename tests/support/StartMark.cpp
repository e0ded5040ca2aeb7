// Built into every program that support/RunProgram.cmake runs. When the
// environment names a file in GLINTWORK_STARTED_MARK, this program's first
// constructor creates it: the runner then knows the program ran its own code,
// so a program that ended without a line, or crashed in a constructor, is the
// program's result and not a start that Wine lost. Child processes do not
// inherit the name.
#include <windows.h>

namespace {

struct StartMark {
  StartMark() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"GLINTWORK_STARTED_MARK", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    SetEnvironmentVariableW(L"GLINTWORK_STARTED_MARK", nullptr);
    const HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
};

// Before every other constructor of the program's own.
#if defined(_MSC_VER) && !defined(__clang__)
#pragma warning(disable : 4073)  // init_seg(lib) is meant for libraries
#pragma init_seg(lib)
StartMark gStartMark;
#else
StartMark gStartMark __attribute__((init_priority(101)));
#endif

}  // namespace
