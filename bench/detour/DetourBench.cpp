// What a call through an attached detour costs against a direct call of the
// same small function; how long one commit takes with 0, 1, 8 and 64 other
// threads enlisted (idle in a wait), and what each enlisted thread adds
// against the floor: suspending, reading the context of and resuming one, and
// that floor with the closing of a handle of its own, as a commit must.
#include <windows.h>

#include <algorithm>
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

// Threads that wait on one event until End.
struct IdleThreads {
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  volatile LONG waiting = 0;
  std::vector<HANDLE> handles;

  static DWORD WINAPI Idle(void* self) {
    auto* idle = static_cast<IdleThreads*>(self);
    InterlockedIncrement(&idle->waiting);
    WaitForSingleObject(idle->release, INFINITE);
    return 0;
  }
  // Returns once every new thread is about to wait, so that none is still starting.
  void Start(int count) {
    for (int i = 0; i < count; ++i) handles.push_back(CreateThread(nullptr, 0, Idle, this, 0, nullptr));
    while (waiting < static_cast<LONG>(handles.size())) Sleep(1);
    Sleep(10);
  }
  void End() {
    SetEvent(release);
    for (HANDLE thread : handles) {
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
    }
    handles.clear();
    waiting = 0;
    ResetEvent(release);
  }
  ~IdleThreads() { CloseHandle(release); }
};

// What no commit that holds a thread can go below: stopping it, learning where
// it stopped, and letting it go; with closeAfter, closing the handle as well.
double HoldOneThread(HANDLE thread, bool closeAfter = false) {
  const double start = Seconds();
  SuspendThread(thread);
  CONTEXT context;
  context.ContextFlags = CONTEXT_CONTROL;
  GetThreadContext(thread, &context);
  ResumeThread(thread);
  if (closeAfter) CloseHandle(thread);
  return Seconds() - start;
}

// The same with a handle of its own made beforehand and closed after, as a
// commit does for each thread enlisted by a handle that the caller may close.
double HoldOneThreadByOwnHandle(HANDLE thread) {
  HANDLE own = nullptr;
  DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &own, 0, FALSE, DUPLICATE_SAME_ACCESS);
  return HoldOneThread(own, true);
}

void Settle() { Sleep(2); }

// The machine is shared, and now and then a round waits for another process:
// the middle sample says more than the mean.
double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  const size_t n = samples.size();
  return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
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

  // A whole transaction as the plug-in's start-up runs it: begin, the calling
  // thread's pseudo-handle, attach, commit.
  {
    std::vector<double> samples;
    for (int round = 0; round < 40; ++round) {
      const double start = Seconds();
      Transact(true, {}, ignored);
      samples.push_back(Seconds() - start);
      Transact(false, {}, ignored);
    }
    Print("detour.transaction_attach_calling_thread_only", Median(samples) * 1e6, "us");
  }

  // The floor is taken on a thread of its own, idle like the enlisted ones.
  // Every round measures each count and the floor in turn, so that all of
  // them meet the same load on a shared machine.
  IdleThreads floorThread;
  floorThread.Start(1);
  const int counts[] = {0, 1, 8, 64};
  constexpr int kCounts = 4;
  IdleThreads enlisted[kCounts];
  for (int c = 0; c < kCounts; ++c) enlisted[c].Start(counts[c]);
  std::vector<double> floorSamples, closingFloorSamples, attachSamples[kCounts], detachSamples[kCounts];
  constexpr int kRounds = 40;
  for (int round = 0; round < kRounds; ++round) {
    for (int c = 0; c < kCounts; ++c) {
      double seconds = 0;
      // Each measurement starts with every thread back in its wait: a thread
      // just let go still talks to the Wine server for a while, and whatever
      // runs next would pay for it.
      Settle();
      Transact(true, enlisted[c].handles, seconds);
      attachSamples[c].push_back(seconds);
      Settle();
      floorSamples.push_back(HoldOneThread(floorThread.handles[0]));
      Settle();
      Transact(false, enlisted[c].handles, seconds);
      detachSamples[c].push_back(seconds);
      Settle();
      closingFloorSamples.push_back(HoldOneThreadByOwnHandle(floorThread.handles[0]));
    }
  }
  for (IdleThreads& threads : enlisted) threads.End();
  floorThread.End();

  double commitMicroseconds[kCounts] = {};
  for (int c = 0; c < kCounts; ++c) {
    const double attach = Median(attachSamples[c]) * 1e6, detach = Median(detachSamples[c]) * 1e6;
    commitMicroseconds[c] = (attach + detach) / 2;
    char name[96];
    std::snprintf(name, sizeof name, "detour.commit_attach_threads_%d", counts[c]);
    Print(name, attach, "us");
    std::snprintf(name, sizeof name, "detour.commit_detach_threads_%d", counts[c]);
    Print(name, detach, "us");
  }
  const double floor = Median(floorSamples) * 1e6;
  Print("detour.floor_suspend_context_resume_one_thread", floor, "us");
  const double closingFloor = Median(closingFloorSamples) * 1e6;
  Print("detour.floor_and_close_own_handle", closingFloor, "us");
  for (int c = 1; c < kCounts; ++c) {
    // What each enlisted thread adds to a commit, attach and detach alike.
    const double perThread = (commitMicroseconds[c] - commitMicroseconds[0]) / counts[c];
    char name[96];
    std::snprintf(name, sizeof name, "detour.commit_per_thread_%d", counts[c]);
    Print(name, perThread, "us");
    std::snprintf(name, sizeof name, "detour.commit_per_thread_%d_over_floor", counts[c]);
    Print(name, perThread / floor, "x");
    std::snprintf(name, sizeof name, "detour.commit_per_thread_%d_over_floor_and_close", counts[c]);
    Print(name, perThread / closingFloor, "x");
  }
  return 0;
}
