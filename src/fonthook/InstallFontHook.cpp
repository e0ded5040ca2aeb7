#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "detours.h"
#include "fonthook/FontHook.h"
#include "settings/DecimalText.h"

namespace {

constexpr ACCESS_MASK kThreadAccess =
    THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_SET_CONTEXT | THREAD_QUERY_INFORMATION;

void CloseAll(std::vector<HANDLE>& threads) {
  for (HANDLE thread : threads) CloseHandle(thread);
  threads.clear();
}

// ntdll's walk over the threads of one process, opening each as it goes. The
// toolhelp snapshot lists every thread of the whole system first, which costs
// several milliseconds of each host start under Wine. Returns false when the
// walk is not there or did not reach its end; nothing is left open then.
using NextThreadFn = LONG(NTAPI*)(HANDLE process, HANDLE thread, ACCESS_MASK access, ULONG attributes,
                                  ULONG flags, HANDLE* next);
constexpr LONG kNoMoreEntries = static_cast<LONG>(0x8000001A);

bool WalkOtherThreads(std::vector<HANDLE>& threads) {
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
    if (previousKept) threads.push_back(thread);
    previous = thread;
  }
  if (status == kNoMoreEntries) return true;
  CloseAll(threads);
  return false;
}

void SnapshotOtherThreads(std::vector<HANDLE>& threads) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  const DWORD process = GetCurrentProcessId();
  const DWORD self = GetCurrentThreadId();
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != process || entry.th32ThreadID == self) continue;
    const HANDLE thread = OpenThread(kThreadAccess, FALSE, entry.th32ThreadID);
    if (thread != nullptr) threads.push_back(thread);
    entry.dwSize = sizeof(entry);
  }
  CloseHandle(snapshot);
}

// Every other thread of the process, opened so that the commit can hold it
// still while the start of CreateFontIndirectW is rewritten. Gathered before
// the transaction opens, so nothing is allocated while threads are held.
std::vector<HANDLE> OpenOtherThreads() {
  std::vector<HANDLE> threads;
  threads.reserve(64);
  if (!WalkOtherThreads(threads)) SnapshotOtherThreads(threads);
  return threads;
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

  std::vector<HANDLE> otherThreads = OpenOtherThreads();

  DetourTransactionBegin();
  DetourUpdateThread(GetCurrentThread());
  for (HANDLE thread : otherThreads) DetourUpdateThread(thread);
  DetourAttach(reinterpret_cast<PVOID*>(&RealCreateFontIndirectW), reinterpret_cast<PVOID>(&FontHook));
  const LONG code = DetourTransactionCommit();

  for (HANDLE thread : otherThreads) CloseHandle(thread);

  if (code == 0) {
    PinThisModule();
    return;
  }
  ShowCommitError(code);
}
