// The installation at load holds every other thread of the process still
// while it rewrites the start of CreateFontIndirectW: each is suspended, the
// installing thread never. The threads are found with ntdll's thread walk,
// or with a toolhelp snapshot on a system without it; the real DLL in the
// stand-in host, its imports of SuspendThread and GetProcAddress watched.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <ostream>

#include "ImportPatch.h"
#include "OwnProcess.h"
#include "SettingsFiles.h"
#include "StandInHost.h"

namespace {

// Filled while threads are held: no allocation, which could wait forever on
// a heap lock that a held thread owns.
constexpr int kMostSuspensions = 1024;
DWORD g_suspended[kMostSuspensions];
std::atomic<int> g_suspensions{0};
using SuspendFn = DWORD(WINAPI*)(HANDLE);
SuspendFn g_realSuspend = nullptr;

DWORD WINAPI RecordSuspend(HANDLE thread) {
  const int at = g_suspensions++;
  if (at < kMostSuspensions) g_suspended[at] = GetThreadId(thread);
  return g_realSuspend(thread);
}

using LookupFn = FARPROC(WINAPI*)(HMODULE, LPCSTR);
LookupFn g_realLookup = nullptr;
std::atomic<int> g_walkLookups{0};

// GetProcAddress as on a system whose ntdll has no thread walk.
FARPROC WINAPI HideThreadWalk(HMODULE module, LPCSTR name) {
  if (reinterpret_cast<ULONG_PTR>(name) > 0xFFFF && std::strcmp(name, "NtGetNextThread") == 0) {
    ++g_walkLookups;
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return g_realLookup(module, name);
}

HANDLE g_stop = nullptr;
DWORD WINAPI WaitForStop(LPVOID) {
  WaitForSingleObject(g_stop, INFINITE);
  return 0;
}

struct ThreadFinding {
  const char* name;
  bool walkMissing;
};
void PrintTo(const ThreadFinding& c, std::ostream* os) { *os << c.name; }

class FontHookThreads : public ::testing::TestWithParam<ThreadFinding> {
 protected:
  void SetUp() override { testsupport::RemoveSettings(); }
  void TearDown() override { testsupport::RemoveSettings(); }
};

TEST_P(FontHookThreads, EveryOtherThreadIsHeldOnceAndTheInstallingOneNever) {
  // What is watched is the installation at the DLL's first load in the
  // process: the module and its hook stay afterwards.
  GLINTWORK_RUN_IN_OWN_PROCESS();
  constexpr int kThreads = 6;
  g_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE threads[kThreads];
  DWORD ids[kThreads];
  for (int i = 0; i < kThreads; ++i) {
    threads[i] = CreateThread(nullptr, 0, WaitForStop, nullptr, 0, &ids[i]);
    ASSERT_NE(threads[i], nullptr);
  }

  const HMODULE plugin = LoadLibraryW((testhost::ProgramFolder() + GLINTWORK_DLL_FILE).c_str());
  ASSERT_NE(plugin, nullptr);
  g_suspensions = 0;
  g_walkLookups = 0;
  {
    ImportPatch suspend(plugin, "kernel32.dll", "SuspendThread", reinterpret_cast<void*>(&RecordSuspend));
    ASSERT_TRUE(suspend.active());
    g_realSuspend = reinterpret_cast<SuspendFn>(suspend.original());
    std::unique_ptr<ImportPatch> hide;
    if (GetParam().walkMissing) {
      hide = std::make_unique<ImportPatch>(plugin, "kernel32.dll", "GetProcAddress",
                                           reinterpret_cast<void*>(&HideThreadWalk));
      ASSERT_TRUE(hide->active());
      g_realLookup = reinterpret_cast<LookupFn>(hide->original());
    }
    testhost::StandInHost host;
    ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1);
  }

  const int suspensions = g_suspensions.load();
  ASSERT_LE(suspensions, kMostSuspensions);
  for (int i = 0; i < kThreads; ++i) {
    int seen = 0;
    for (int s = 0; s < suspensions; ++s) seen += g_suspended[s] == ids[i] ? 1 : 0;
    EXPECT_EQ(seen, 1) << "thread " << i;
  }
  for (int s = 0; s < suspensions; ++s) {
    EXPECT_NE(g_suspended[s], GetCurrentThreadId());
  }
  if (GetParam().walkMissing) {
    EXPECT_GE(g_walkLookups.load(), 1);
  }

  SetEvent(g_stop);
  WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);
  for (HANDLE thread : threads) CloseHandle(thread);
  CloseHandle(g_stop);
}

INSTANTIATE_TEST_SUITE_P(Finding, FontHookThreads,
                         ::testing::Values(ThreadFinding{"ThreadWalk", false},
                                           ThreadFinding{"SnapshotWhereTheWalkIsMissing", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
