#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "detours.h"
#include "fonthook/DialogFontDpi.h"
#include "fonthook/FontHook.h"
#include "fonthook/ScreenChanges.h"
#include "settings/DecimalText.h"

namespace {

constexpr ACCESS_MASK kThreadAccess =
    THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_SET_CONTEXT | THREAD_QUERY_INFORMATION;

// The thread handles opened for the transaction, closed however the
// installation ends: running out of memory while they are gathered included.
class ThreadHandles {
 public:
  ThreadHandles() = default;
  ThreadHandles(const ThreadHandles&) = delete;
  ThreadHandles& operator=(const ThreadHandles&) = delete;
  ~ThreadHandles() { CloseAll(); }

  void Reserve(size_t count) { list_.reserve(count); }
  // Takes an open handle; one that cannot be kept is closed at once.
  void Keep(HANDLE thread) {
    try {
      list_.push_back(thread);
    } catch (...) {
      CloseHandle(thread);
      throw;
    }
  }
  void CloseAll() {
    for (HANDLE thread : list_) CloseHandle(thread);
    list_.clear();
  }
  const std::vector<HANDLE>& list() const { return list_; }

 private:
  std::vector<HANDLE> list_;
};

// ntdll's walk over the threads of one process, opening each as it goes. The
// toolhelp snapshot lists every thread of the whole system first, which costs
// several milliseconds of each host start under Wine. Returns false when the
// walk is not there or did not reach its end; nothing is left open then.
using NextThreadFn = LONG(NTAPI*)(HANDLE process, HANDLE thread, ACCESS_MASK access, ULONG attributes,
                                  ULONG flags, HANDLE* next);
constexpr LONG kNoMoreEntries = static_cast<LONG>(0x8000001A);

bool WalkOtherThreads(ThreadHandles& threads) {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto next = ntdll == nullptr ? nullptr
                                     : reinterpret_cast<NextThreadFn>(
                                           reinterpret_cast<void*>(GetProcAddress(ntdll, "NtGetNextThread")));
  if (next == nullptr) return false;
  const DWORD self = GetCurrentThreadId();
  // The walk goes on from the handle of the thread before, so this thread's
  // own handle is closed only once the next one is open.
  HANDLE previous = nullptr;
  bool previousKept = true;
  LONG status = 0;
  for (;;) {
    HANDLE thread = nullptr;
    status = next(GetCurrentProcess(), previous, kThreadAccess, 0, 0, &thread);
    if (!previousKept) CloseHandle(previous);
    if (status < 0) break;
    previousKept = GetThreadId(thread) != self;
    if (previousKept) threads.Keep(thread);
    previous = thread;
  }
  if (status == kNoMoreEntries) return true;
  threads.CloseAll();
  return false;
}

void SnapshotOtherThreads(ThreadHandles& threads) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  const DWORD process = GetCurrentProcessId();
  const DWORD self = GetCurrentThreadId();
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  try {
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
      if (entry.th32OwnerProcessID != process || entry.th32ThreadID == self) continue;
      const HANDLE thread = OpenThread(kThreadAccess, FALSE, entry.th32ThreadID);
      if (thread != nullptr) threads.Keep(thread);
      entry.dwSize = sizeof(entry);
    }
  } catch (...) {
    CloseHandle(snapshot);
    throw;
  }
  CloseHandle(snapshot);
}

// Every other thread of the process, opened so that the commit can hold it
// still while the start of CreateFontIndirectW is rewritten. Gathered before
// the transaction opens, so nothing is allocated while threads are held.
void OpenOtherThreads(ThreadHandles& threads) {
  threads.Reserve(64);
  if (!WalkOtherThreads(threads)) SnapshotOtherThreads(threads);
}

// Once CreateFontIndirectW jumps into this module, an unload would leave every
// font creation in the process jumping into freed memory: the module stays
// mapped until the process ends.
void PinThisModule() {
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(&FontHook), &self);
}

void ShowCommitError(LONG code) {
  const std::wstring text = L"Error: " + DecimalText<wchar_t>(static_cast<int32_t>(code));
  MessageBoxW(nullptr, text.c_str(), L"Error", MB_ICONERROR);
}

}  // namespace

void InstallFontHook() {
  // Bit 0 alone: Ctrl pressed since the previous query, not merely held.
  if ((GetAsyncKeyState(VK_CONTROL) & 1) != 0) return;

  // Here, not in the hook: finding the DPI functions may load a library, and
  // the hook may run under the loader lock. Before the commit, so that the
  // first request the hook sees is judged at its real display scale. The
  // screens are watched from before their first walk, so that no change
  // after it goes unseen; where their DPIs do not count, not at all.
  const bool watching = WatchScreenChanges();
  if (!ResolveDpiSources() && watching) StopWatchingScreenChanges();

  ThreadHandles otherThreads;
  OpenOtherThreads(otherThreads);

  DetourTransactionBegin();
  DetourUpdateThread(GetCurrentThread());
  for (HANDLE thread : otherThreads.list()) DetourUpdateThread(thread);
  DetourAttach(reinterpret_cast<PVOID*>(&RealCreateFontIndirectW), reinterpret_cast<PVOID>(&FontHook));
  const LONG code = DetourTransactionCommit();
  otherThreads.CloseAll();

  if (code == 0) {
    PinThisModule();
    return;
  }
  StopWatchingScreenChanges();
  ShowCommitError(code);
}
