#include "Threads.h"

namespace detour {

LONG EnlistedThreads::Add(HANDLE thread) {
  if (thread == nullptr) return ERROR_INVALID_HANDLE;
  entries_.reserve(entries_.size() + 1);  // may throw: before a handle is taken
  // A handle of our own, so that the caller may close theirs before the commit.
  HANDLE own = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &own,
                       THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_SET_CONTEXT |
                           THREAD_QUERY_LIMITED_INFORMATION,
                       FALSE, 0)) {
    const LONG error = static_cast<LONG>(GetLastError());
    return error != NO_ERROR ? error : ERROR_INVALID_HANDLE;
  }
  const DWORD id = GetThreadId(own);
  bool known = id == 0 || id == GetCurrentThreadId();
  for (const Entry& entry : entries_) known = known || entry.id == id;
  if (known) {
    CloseHandle(own);
    return id == 0 ? ERROR_INVALID_HANDLE : NO_ERROR;
  }
  entries_.push_back(Entry{own, id, false});
  return NO_ERROR;
}

void EnlistedThreads::SuspendAll() {
  // A thread that has ended cannot be suspended; it runs nothing either.
  for (Entry& entry : entries_) entry.suspended = SuspendThread(entry.handle) != static_cast<DWORD>(-1);
  // SuspendThread only asks; reading the context waits until the thread has
  // stopped. Asking all first lets them stop at the same time.
  for (Entry& entry : entries_) {
    if (!entry.suspended) continue;
    CONTEXT context;
    context.ContextFlags = CONTEXT_CONTROL;
    entry.ip = GetThreadContext(entry.handle, &context) ? InstructionPointer(context) : 0;
  }
}

void EnlistedThreads::ResumeAll() {
  for (Entry& entry : entries_) {
    if (!entry.suspended) continue;
    ResumeThread(entry.handle);
    entry.suspended = false;
  }
}

void EnlistedThreads::Clear() {
  for (Entry& entry : entries_) {
    if (entry.suspended) ResumeThread(entry.handle);
    CloseHandle(entry.handle);
  }
  entries_.clear();
}

uintptr_t EnlistedThreads::InstructionPointer(const CONTEXT& context) {
#if defined(_M_X64) || defined(__x86_64__)
  return static_cast<uintptr_t>(context.Rip);
#else
  return static_cast<uintptr_t>(context.Eip);
#endif
}

void EnlistedThreads::SetInstructionPointer(CONTEXT& context, uintptr_t ip) {
#if defined(_M_X64) || defined(__x86_64__)
  context.Rip = ip;
#else
  context.Eip = static_cast<DWORD>(ip);
#endif
}

}  // namespace detour
