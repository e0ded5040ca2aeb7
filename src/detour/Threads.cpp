#include "Threads.h"

namespace detour {

LONG EnlistedThreads::Add(HANDLE thread) {
  if (thread == nullptr) return ERROR_INVALID_HANDLE;
  // The usual case, told apart without a handle made, asked and closed.
  if (thread == GetCurrentThread()) return NO_ERROR;
  // May throw: before a handle is taken. Doubling keeps a long list of
  // threads from being copied once per thread.
  if (entries_.size() == entries_.capacity()) entries_.reserve(entries_.empty() ? 8 : 2 * entries_.size());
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
  Entry entry;
  entry.handle = own;
  entry.id = id;
  entries_.push_back(entry);
  return NO_ERROR;
}

void EnlistedThreads::SuspendAll() {
  // A thread that has ended cannot be suspended; it runs nothing either.
  for (Entry& entry : entries_) entry.suspended = SuspendThread(entry.handle) != static_cast<DWORD>(-1);
  // SuspendThread only asks; reading the context waits until the thread has
  // stopped. Asking all first lets them stop at the same time. The context is
  // kept, so that a thread that has to move needs no second read.
  for (Entry& entry : entries_) {
    if (!entry.suspended) continue;
    entry.context.ContextFlags = CONTEXT_CONTROL;
    entry.stopped = GetThreadContext(entry.handle, &entry.context) != FALSE;
  }
}

void EnlistedThreads::ResumeAll() {
  for (Entry& entry : entries_) {
    if (!entry.suspended) continue;
    ResumeThread(entry.handle);
    entry.suspended = false;
    entry.stopped = false;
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
