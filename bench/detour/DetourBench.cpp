// What a call through an attached detour costs against a direct call of the
// same small function, and how long one commit takes with 0, 1, 8 and 64
// other threads enlisted (idle in a wait).
#include <windows.h>

#include <cstdio>
#include <vector>

#include "BenchClock.h"
#include "CodeArena.h"
#include "detours.h"

namespace {

using bench::Seconds;
const auto Print = bench::PrintFigure;

TestFn g_real = nullptr;
volatile int g_sink = 0;

// The lightest detour that still goes on to the original.
int TESTCALL PassOn(int x) { return g_real(x); }

double NanosecondsPerCall(TestFn f, int calls) {
  TestFn volatile fn = f;  // an indirect call each time, as through an import
  int sum = 0;
  const double start = Seconds();
  for (int i = 0; i < calls; ++i) sum += fn(i);
  const double elapsed = Seconds() - start;
  g_sink = sum;
  return elapsed * 1e9 / calls;
}

LONG Transact(bool attach, const std::vector<HANDLE>& threads, double& commitSeconds) {
  DetourTransactionBegin();
  DetourUpdateThread(GetCurrentThread());
  for (HANDLE thread : threads) DetourUpdateThread(thread);
  auto* pointer = reinterpret_cast<PVOID*>(&g_real);
  auto* detour = reinterpret_cast<PVOID>(PassOn);
  attach ? DetourAttach(pointer, detour) : DetourDetach(pointer, detour);
  const double start = Seconds();
  const LONG error = DetourTransactionCommit();
  commitSeconds = Seconds() - start;
  return error;
}

DWORD WINAPI Idle(void* event) {
  WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
  return 0;
}

}  // namespace

int main() {
  CodeArena arena;
  // lea eax,[rcx+rcx]; add eax,3; ret
  const auto function = reinterpret_cast<TestFn>(arena.Emit({0x8D, 0x04, 0x09, 0x83, 0xC0, 0x03, 0xC3}));
  constexpr int kCalls = 20000000;

  NanosecondsPerCall(function, kCalls / 10);  // warm up
  const double direct = NanosecondsPerCall(function, kCalls);
  g_real = function;
  double ignored = 0;
  if (Transact(true, {}, ignored) != NO_ERROR) {
    std::printf("attach failed\n");
    return 1;
  }
  const double hooked = NanosecondsPerCall(function, kCalls);
  Transact(false, {}, ignored);
  Print("detour.call_direct", direct, "ns");
  Print("detour.call_through_detour_and_trampoline", hooked, "ns");
  Print("detour.call_overhead", hooked - direct, "ns");

  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  for (int count : {0, 1, 8, 64}) {
    std::vector<HANDLE> threads;
    for (int i = 0; i < count; ++i) threads.push_back(CreateThread(nullptr, 0, Idle, release, 0, nullptr));
    constexpr int kRounds = 40;
    double attachTotal = 0, detachTotal = 0;
    for (int round = 0; round < kRounds; ++round) {
      double seconds = 0;
      Transact(true, threads, seconds);
      attachTotal += seconds;
      Transact(false, threads, seconds);
      detachTotal += seconds;
    }
    char name[96];
    std::snprintf(name, sizeof name, "detour.commit_attach_threads_%d", count);
    Print(name, attachTotal * 1e6 / kRounds, "us");
    std::snprintf(name, sizeof name, "detour.commit_detach_threads_%d", count);
    Print(name, detachTotal * 1e6 / kRounds, "us");
    SetEvent(release);
    for (HANDLE thread : threads) {
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
    }
    ResetEvent(release);
  }
  CloseHandle(release);
  return 0;
}
