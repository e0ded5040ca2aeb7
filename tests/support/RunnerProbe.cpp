// A stand-in test program for the runner's own test (RunnerRules.cmake): a
// GoogleTest program of three cases, built with the start mark, the
// case's-own-process mechanism and the helper's start of the real programs.
// GLINTWORK_PROBE picks the fault it plants; by default every case passes.
//   Before any case: "crash-before-main", "exit-before-main" and "silent" in a
//   constructor, "tls-exit" in a TLS callback before every constructor.
//   In Probe.Acts: "exit-part-way" (exit code 0), "hang-printing" (a line
//   every half second, for ever), "own-fails-then-exit" and
//   "own-skips-then-exit" (the case's own process fails or skips, then this
//   one ends with exit code 0), "own-crashes", "own-hangs", "own-prints" (the
//   case's own process prints for 10 s, longer than the runner's bound on
//   silence in RunnerRules, and passes), "own-lost" (Wine loses the case's
//   own process once, after it was created), "helper-crashes" (a helper run
//   for its output crashes), "helper-silent" (a helper without the start mark
//   ends with exit code 0, printing nothing), "leftover" and "leftover-quiet"
//   (a process left running, holding the output or not), "window" and
//   "window-wait" (a window shown at once, or for 10 s).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ChildOutput.h"
#include "OwnProcess.h"

namespace {

bool ModeIs(const char* mode) {
  char value[64];
  const DWORD length = GetEnvironmentVariableA("GLINTWORK_PROBE", value, sizeof value);
  return length > 0 && length < sizeof value && std::strcmp(value, mode) == 0;
}

// Wine losing a case's own process after it was created, before any of its
// code ran: the child ends with exit code 0 before the start mark is made.
// Its callback's section sorts before the start mark's (StartMark.cpp); the
// folder it makes marks that the loss happened once.
void NTAPI LoseOwnProcessOnce(void*, DWORD reason, void*) {
  if (reason != DLL_PROCESS_ATTACH || !ModeIs("own-lost")) return;
  if (GetEnvironmentVariableW(L"GLINTWORK_OWN_PROCESS_TEST", nullptr, 0) == 0) return;
  wchar_t flag[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"GLINTWORK_PROBE_FLAG", flag, MAX_PATH);
  if (length > 0 && length < MAX_PATH && CreateDirectoryW(flag, nullptr)) ExitProcess(0);
}

// A program that ends itself before any constructor.
void NTAPI ExitInTlsCallback(void*, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH && ModeIs("tls-exit")) ExitProcess(0);
}

const int gBeforeMain = [] {
  if (ModeIs("crash-before-main")) *static_cast<volatile int*>(nullptr) = 1;
  if (ModeIs("exit-before-main")) ExitProcess(0);
  if (ModeIs("silent")) Sleep(INFINITE);
  if (ModeIs("sleep")) {
    Sleep(60 * 1000);
    ExitProcess(0);
  }
  return 0;
}();

std::wstring Self() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

// Starts this program in mode "sleep" and leaves it running, with this
// program's output handles or none.
void LeaveOneRunning(bool holdingOutput) {
  SetEnvironmentVariableW(L"GLINTWORK_PROBE", L"sleep");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  HANDLE nowhere = INVALID_HANDLE_VALUE;
  if (!holdingOutput) {
    nowhere = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nowhere;
    startup.hStdOutput = nowhere;
    startup.hStdError = nowhere;
  }
  std::wstring command = L"\"" + Self() + L"\" sleeping";
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, holdingOutput ? TRUE : FALSE, 0, nullptr,
                             nullptr, &startup, &process))
      << GetLastError();
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (nowhere != INVALID_HANDLE_VALUE) CloseHandle(nowhere);
}

DWORD WINAPI Crash(void*) {
  *static_cast<volatile int*>(nullptr) = 1;
  return 0;
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcW(window, message, w, l);
}

// A window on the display, its messages pumped for this long.
void ShowWindowFor(DWORD ms) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"GlintworkRunnerProbe";
  RegisterClassW(&windowClass);
  const HWND window = CreateWindowW(L"GlintworkRunnerProbe", L"probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200,
                                    100, nullptr, nullptr, windowClass.hInstance, nullptr);
  ASSERT_NE(window, nullptr) << GetLastError();
  const ULONGLONG until = GetTickCount64() + ms;
  do {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(20);
  } while (GetTickCount64() < until);
  DestroyWindow(window);
}

TEST(Probe, First) {}

TEST(Probe, Second) {}

TEST(Probe, Acts) {
  using testsupport::OwnProcessWhen;
  using testsupport::RanInOwnProcess;
  // A process that ends part-way, with exit code 0. (TerminateProcess: under
  // Wine a 32-bit process that calls ExitProcess here was seen to crash on its
  // way out, now and then.)
  if (ModeIs("exit-part-way")) {
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 0);
  } else if (ModeIs("hang-printing")) {
    for (;;) {
      std::printf("still at work\n");
      std::fflush(stdout);
      Sleep(500);
    }
  } else if (ModeIs("own-fails-then-exit") || ModeIs("own-skips-then-exit")) {
    if (RanInOwnProcess(OwnProcessWhen::Always)) {
      std::fflush(stdout);
      TerminateProcess(GetCurrentProcess(), 0);
    }
    if (ModeIs("own-skips-then-exit")) GTEST_SKIP() << "planted skip in its own process";
    ADD_FAILURE() << "planted failure in its own process";
  } else if (ModeIs("own-crashes")) {
    if (RanInOwnProcess(OwnProcessWhen::Always)) return;
    const HANDLE thread = CreateThread(nullptr, 0, Crash, nullptr, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
  } else if (ModeIs("own-hangs")) {
    if (RanInOwnProcess(OwnProcessWhen::Always)) return;
    Sleep(INFINITE);
  } else if (ModeIs("own-prints")) {
    if (RanInOwnProcess(OwnProcessWhen::Always)) return;
    for (int line = 0; line < 20; ++line) {
      std::printf("still at work\n");
      std::fflush(stdout);
      Sleep(500);
    }
  } else if (ModeIs("own-lost")) {
    if (RanInOwnProcess(OwnProcessWhen::Always)) return;
  } else if (ModeIs("helper-crashes")) {
    SetEnvironmentVariableW(L"GLINTWORK_PROBE", L"crash-before-main");
    DWORD code = 0;
    testsupport::RunForOutput(L"\"" + Self() + L"\" helping", code);
    EXPECT_EQ(code, 0u) << "the helper's exit code";
  } else if (ModeIs("helper-silent")) {
    // A helper that makes no start mark, and ends silently: its result.
    DWORD code = 1;
    testsupport::RunForOutput(L"C:\\windows\\system32\\cmd.exe /c exit 0", code);
    EXPECT_EQ(code, 0u);
  } else if (ModeIs("leftover") || ModeIs("leftover-quiet")) {
    LeaveOneRunning(ModeIs("leftover"));
  } else if (ModeIs("window")) {
    ShowWindowFor(200);
  } else if (ModeIs("window-wait")) {
    ShowWindowFor(10 * 1000);
  }
}

}  // namespace

// The probe's own TLS callbacks: one before the start mark's (playing Wine),
// one after it (the program's own). Kept though nothing refers to them.
#if defined(_MSC_VER)
#pragma section(".CRT$XLA.", long, read)
#pragma section(".CRT$XLB", long, read)
extern "C" __declspec(allocate(".CRT$XLA.")) const PIMAGE_TLS_CALLBACK glintworkProbeLose = LoseOwnProcessOnce;
extern "C" __declspec(allocate(".CRT$XLB")) const PIMAGE_TLS_CALLBACK glintworkProbeExit = ExitInTlsCallback;
#ifdef _WIN64
#pragma comment(linker, "/INCLUDE:glintworkProbeLose")
#pragma comment(linker, "/INCLUDE:glintworkProbeExit")
#else
#pragma comment(linker, "/INCLUDE:_glintworkProbeLose")
#pragma comment(linker, "/INCLUDE:_glintworkProbeExit")
#endif
#else
extern "C" {
extern const PIMAGE_TLS_CALLBACK glintworkProbeLose;
extern const PIMAGE_TLS_CALLBACK glintworkProbeExit;
__attribute__((section(".CRT$XLA."), used)) const PIMAGE_TLS_CALLBACK glintworkProbeLose = LoseOwnProcessOnce;
__attribute__((section(".CRT$XLB"), used)) const PIMAGE_TLS_CALLBACK glintworkProbeExit = ExitInTlsCallback;
}
#endif
