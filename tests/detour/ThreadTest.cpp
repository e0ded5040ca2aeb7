// Enlisted threads: moved out of the bytes that change under them, and held
// still while other threads run the target in a tight loop.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <vector>

#include "CodeArena.h"
#include "HookFixture.h"

namespace {

using SpinFn = int(TESTCALL*)(volatile LONG*);

// Spins while *flag is 0, entirely inside the bytes the hook overwrites, then
// returns *flag: cmp dword [rcx],0; je back; mov eax,[rcx]; ret.
SpinFn EmitSpin(CodeArena& arena) {
  return reinterpret_cast<SpinFn>(arena.Emit({0x83, 0x39, 0x00, 0x74, 0xFB, 0x8B, 0x01, 0xC3}));
}

SpinFn g_realSpin = nullptr;

int TESTCALL SpinPlusThousand(volatile LONG* flag) { return g_realSpin(flag) + 1000; }

struct Spinner {
  SpinFn entry = nullptr;
  volatile LONG flag = 0;
  volatile LONG started = 0;
  int result = 0;
  HANDLE thread = nullptr;

  static DWORD WINAPI Run(void* self) {
    auto* s = static_cast<Spinner*>(self);
    InterlockedExchange(&s->started, 1);
    s->result = s->entry(&s->flag);
    return 0;
  }
  Spinner() = default;
  Spinner(const Spinner&) = delete;
  Spinner& operator=(const Spinner&) = delete;
  // A test that stops half way still ends its spinner before the code it
  // spins in is freed.
  ~Spinner() {
    if (thread != nullptr) Finish(1);
  }

  void Start(SpinFn fn) {
    entry = fn;
    thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    while (started == 0) Sleep(1);
    Sleep(50);  // well inside the loop by now
  }
  int Finish(LONG value) {
    InterlockedExchange(&flag, value);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    thread = nullptr;
    return result;
  }
  uintptr_t InstructionPointer() const {
    SuspendThread(thread);
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    GetThreadContext(thread, &context);
    ResumeThread(thread);
#if defined(_M_X64) || defined(__x86_64__)
    return static_cast<uintptr_t>(context.Rip);
#else
    return static_cast<uintptr_t>(context.Eip);
#endif
  }
};

LONG Transact(bool attach, HANDLE thread) {
  DetourTransactionBegin();
  DetourUpdateThread(GetCurrentThread());
  DetourUpdateThread(thread);
  auto* pointer = reinterpret_cast<PVOID*>(&g_realSpin);
  auto* detour = reinterpret_cast<PVOID>(SpinPlusThousand);
  attach ? DetourAttach(pointer, detour) : DetourDetach(pointer, detour);
  return DetourTransactionCommit();
}

bool Within(uintptr_t ip, const void* start, size_t size) {
  const auto begin = reinterpret_cast<uintptr_t>(start);
  return ip >= begin && ip < begin + size;
}

TEST(ThreadTest, ThreadInOverwrittenBytesMovesToTrampolineAndBack) {
  CodeArena arena;
  const SpinFn spin = EmitSpin(arena);
  const std::vector<uint8_t> original = arena.Snapshot();
  DetachAtEnd detachAtEnd(&g_realSpin, &SpinPlusThousand);
  Spinner spinner;
  spinner.Start(spin);
  ASSERT_TRUE(Within(spinner.InstructionPointer(), reinterpret_cast<void*>(spin), 5));

  g_realSpin = spin;
  ASSERT_EQ(Transact(true, spinner.thread), NO_ERROR);
  const uintptr_t ip = spinner.InstructionPointer();
  EXPECT_TRUE(Within(ip, reinterpret_cast<void*>(g_realSpin), 48)) << std::hex << ip;
  EXPECT_EQ(WaitForSingleObject(spinner.thread, 50), static_cast<DWORD>(WAIT_TIMEOUT));  // still spinning

  // Now it spins in the trampoline, which the detach removes.
  ASSERT_EQ(Transact(false, spinner.thread), NO_ERROR);
  EXPECT_TRUE(Within(spinner.InstructionPointer(), reinterpret_cast<void*>(spin), 5));
  EXPECT_EQ(arena.Snapshot(), original);
  EXPECT_EQ(spinner.Finish(7), 7);
}

TEST(ThreadTest, ThreadThatEnteredThroughTheDetourLeavesTheRemovedTrampoline) {
  CodeArena arena;
  const SpinFn spin = EmitSpin(arena);
  DetachAtEnd detachAtEnd(&g_realSpin, &SpinPlusThousand);
  g_realSpin = spin;
  ASSERT_EQ(Transact(true, GetCurrentThread()), NO_ERROR);
  const SpinFn trampoline = g_realSpin;
  Spinner spinner;
  spinner.Start(spin);  // hook, detour, trampoline: the spin runs in the trampoline
  ASSERT_TRUE(Within(spinner.InstructionPointer(), reinterpret_cast<void*>(trampoline), 48));

  ASSERT_EQ(Transact(false, spinner.thread), NO_ERROR);
  EXPECT_TRUE(Within(spinner.InstructionPointer(), reinterpret_cast<void*>(spin), 5));
  EXPECT_EQ(spinner.Finish(7), 1007);  // back out through the detour
}

DWORD WINAPI WaitForEvent(void* event) {
  WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
  return 0;
}

// The thread in the overwritten bytes is moved wherever it stands in a long
// list of enlisted threads, and the idle ones are let go unharmed.
class ManyThreadsTest : public ::testing::TestWithParam<size_t> {};

TEST_P(ManyThreadsTest, SpinnerAmongIdleThreadsIsMovedAndBack) {
  constexpr size_t kIdle = 20;
  CodeArena arena;
  const SpinFn spin = EmitSpin(arena);
  DetachAtEnd detachAtEnd(&g_realSpin, &SpinPlusThousand);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::vector<HANDLE> idle;
  // Released and waited for however the test ends; true if all ended in time.
  auto releaseIdle = [&] {
    SetEvent(release);
    bool ended = true;
    for (HANDLE thread : idle) {
      ended = WaitForSingleObject(thread, 5000) == WAIT_OBJECT_0 && ended;
      CloseHandle(thread);
    }
    idle.clear();
    return ended;
  };
  AtEnd releaseAtEnd([&] {
    releaseIdle();
    CloseHandle(release);
  });
  for (size_t i = 0; i < kIdle; ++i) idle.push_back(CreateThread(nullptr, 0, WaitForEvent, release, 0, nullptr));
  Spinner spinner;
  spinner.Start(spin);
  std::vector<HANDLE> enlisted = idle;
  enlisted.insert(enlisted.begin() + static_cast<std::ptrdiff_t>(GetParam()), spinner.thread);

  g_realSpin = spin;
  for (bool attach : {true, false}) {
    DetourTransactionBegin();
    for (HANDLE thread : enlisted) DetourUpdateThread(thread);
    auto* pointer = reinterpret_cast<PVOID*>(&g_realSpin);
    auto* detour = reinterpret_cast<PVOID>(SpinPlusThousand);
    attach ? DetourAttach(pointer, detour) : DetourDetach(pointer, detour);
    ASSERT_EQ(DetourTransactionCommit(), NO_ERROR);
    const uintptr_t ip = spinner.InstructionPointer();
    if (attach)
      EXPECT_TRUE(Within(ip, reinterpret_cast<void*>(g_realSpin), 48)) << std::hex << ip;
    else
      EXPECT_TRUE(Within(ip, reinterpret_cast<void*>(spin), 5)) << std::hex << ip;
  }
  EXPECT_EQ(spinner.Finish(7), 7);
  EXPECT_TRUE(releaseIdle()) << "an idle thread did not end";
}

INSTANTIATE_TEST_SUITE_P(Positions, ManyThreadsTest, ::testing::Values(0, 9, 20));

DWORD WINAPI ReturnAtOnce(void*) { return 0; }

TEST(ThreadTest, EnlistedThreadThatHasEndedDoesNotStopTheCommit) {
  CodeArena arena;
  DetachAtEnd detachAtEnd(&g_real, &AddThousand);
  const auto target = reinterpret_cast<TestFn>(arena.Emit({0x8D, 0x04, 0x09, 0x83, 0xC0, 0x03, 0xC3}));
  HANDLE ended = CreateThread(nullptr, 0, ReturnAtOnce, nullptr, 0, nullptr);
  ASSERT_NE(ended, nullptr);
  WaitForSingleObject(ended, INFINITE);
  g_real = target;
  ASSERT_EQ(DetourTransactionBegin(), NO_ERROR);
  EXPECT_EQ(DetourUpdateThread(ended), NO_ERROR);
  EXPECT_EQ(DetourAttach(reinterpret_cast<PVOID*>(&g_real), reinterpret_cast<PVOID>(AddThousand)), NO_ERROR);
  EXPECT_EQ(DetourTransactionCommit(), NO_ERROR);
  EXPECT_EQ(target(2), 1007);
  CloseHandle(ended);
}

// Threads that call the target without pause, and check every result.
struct Caller {
  TestFn entry = nullptr;
  volatile LONG* stop = nullptr;
  // Written by its own thread only and read after that thread ended; 64 bits,
  // since a slow run can make more than 2^31 calls.
  volatile long long calls = 0;
  volatile LONG wrong = 0;
  HANDLE thread = nullptr;

  static DWORD WINAPI Run(void* self) {
    auto* c = static_cast<Caller*>(self);
    while (*c->stop == 0) {
      for (int x : {0, 3}) {
        const int expected = x == 0 ? 7 : 2 * x;
        const int got = c->entry(x);
        if (got != expected && got != expected + 1000) InterlockedIncrement(&c->wrong);
      }
      c->calls = c->calls + 1;
    }
    return 0;
  }
};

TEST(ThreadTest, ThousandsOfRoundsWhileEnlistedThreadsRunTheTarget) {
  CodeArena arena;
  // test ecx,ecx; je +4; lea eax,[rcx+rcx]; ret; mov eax,7; ret
  const auto target = reinterpret_cast<TestFn>(
      arena.Emit({0x85, 0xC9, 0x74, 0x04, 0x8D, 0x04, 0x09, 0xC3, 0xB8, 0x07, 0x00, 0x00, 0x00, 0xC3}));
  const std::vector<uint8_t> original = arena.Snapshot();
  g_real = target;

  DetachAtEnd detachAtEnd(&g_real, &AddThousand);
  volatile LONG stop = 0;
  Caller callers[4];
  // The callers stop before the code they run is freed, however the test ends.
  auto stopCallers = [&] {
    InterlockedExchange(&stop, 1);
    for (Caller& c : callers) {
      if (c.thread == nullptr) continue;
      WaitForSingleObject(c.thread, INFINITE);
      CloseHandle(c.thread);
      c.thread = nullptr;
    }
  };
  AtEnd stopAtEnd(stopCallers);
  for (Caller& c : callers) {
    c.entry = target;
    c.stop = &stop;
    c.thread = CreateThread(nullptr, 0, Caller::Run, &c, 0, nullptr);
    ASSERT_NE(c.thread, nullptr);
  }
  constexpr int kRounds = 2000;
  int failedCommits = 0;
  for (int round = 0; round < kRounds; ++round) {
    for (bool attach : {true, false}) {
      DetourTransactionBegin();
      for (Caller& c : callers) DetourUpdateThread(c.thread);
      auto* pointer = reinterpret_cast<PVOID*>(&g_real);
      auto* detour = reinterpret_cast<PVOID>(AddThousand);
      attach ? DetourAttach(pointer, detour) : DetourDetach(pointer, detour);
      if (DetourTransactionCommit() != NO_ERROR) ++failedCommits;
    }
    // On a slow machine the rounds take a minute: a line now and then shows
    // the runner that the case is at work (support/RunProgram.cmake).
    if ((round + 1) % 250 == 0) {
      std::printf("round %d of %d\n", round + 1, kRounds);
      std::fflush(stdout);
    }
  }
  stopCallers();

  EXPECT_EQ(failedCommits, 0);
  for (const Caller& c : callers) {
    EXPECT_EQ(c.wrong, 0);
    EXPECT_GT(c.calls, 0);
  }
  EXPECT_EQ(g_real, target);
  EXPECT_EQ(arena.Snapshot(), original);
}

}  // namespace
