#include "HookFixture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A fault in patched code (on any thread) ends the test at once with where it
// happened, instead of waiting out the timeout in the system's crash handler.
LONG WINAPI ReportFault(EXCEPTION_POINTERS* info) {
  std::fprintf(stderr, "fault 0x%08lx at %p\n", static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode),
               info->ExceptionRecord->ExceptionAddress);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_EXECUTE_HANDLER;
}

const LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = SetUnhandledExceptionFilter(ReportFault);

}  // namespace

TestFn g_real = nullptr;
volatile LONG g_detourCalls = 0;

int TESTCALL AddThousand(int x) {
  InterlockedIncrement(&g_detourCalls);
  return g_real(x) + 1000;
}

LONG AttachAddThousand() {
  DetourTransactionBegin();
  DetourUpdateThread(GetCurrentThread());
  DetourAttach(reinterpret_cast<PVOID*>(&g_real), reinterpret_cast<PVOID>(AddThousand));
  return DetourTransactionCommit();
}

LONG DetachAddThousand() {
  DetourTransactionBegin();
  DetourUpdateThread(GetCurrentThread());
  DetourDetach(reinterpret_cast<PVOID*>(&g_real), reinterpret_cast<PVOID>(AddThousand));
  return DetourTransactionCommit();
}

std::vector<size_t> ChangedBytes(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
  std::vector<size_t> changed;
  for (size_t i = 0; i < before.size() && i < after.size(); ++i)
    if (before[i] != after[i]) changed.push_back(i);
  return changed;
}

DetachAtEnd::~DetachAtEnd() {
  DetourTransactionAbort();  // refused when none is open
  DetourTransactionBegin();
  DetourUpdateThread(GetCurrentThread());
  DetourDetach(pointer_, detour_);
  const LONG detached = DetourTransactionCommit();
  // Not found: nothing of the test was left attached.
  EXPECT_TRUE(detached == NO_ERROR || detached == ERROR_NOT_FOUND)
      << "a detour of this test could not be taken off: " << DetourErrorName(detached);
}
