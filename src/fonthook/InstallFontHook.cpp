#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "detours.h"
#include "fonthook/FontHook.h"
#include "settings/DecimalText.h"

namespace {

// Every other thread of the process, opened so that the commit can hold it
// still while the start of CreateFontIndirectW is rewritten. Gathered before
// the transaction opens, so nothing is allocated while threads are held.
std::vector<HANDLE> OpenOtherThreads() {
  std::vector<HANDLE> threads;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return threads;
  const DWORD process = GetCurrentProcessId();
  const DWORD self = GetCurrentThreadId();
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != process || entry.th32ThreadID == self) continue;
    const HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_SET_CONTEXT |
                                         THREAD_QUERY_INFORMATION,
                                     FALSE, entry.th32ThreadID);
    if (thread != nullptr) threads.push_back(thread);
    entry.dwSize = sizeof(entry);
  }
  CloseHandle(snapshot);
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
