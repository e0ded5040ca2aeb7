#pragma once
// An inline function-hooking layer for x86 and x64.
//
// Hooks are queued in a transaction owned by the calling thread and put in
// place (or removed) all at once by the commit. Every call returns a Win32
// error code: NO_ERROR (0) on success. A failure inside a transaction sticks:
// later calls of that transaction do nothing, and the commit undoes the whole
// transaction and returns the first error.
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// Opens a transaction owned by the calling thread.
LONG WINAPI DetourTransactionBegin(void);
// Enlists a thread: the commit holds it still while code is rewritten and moves
// its instruction pointer out of rewritten bytes. The calling thread's own
// handle (or pseudo-handle) enlists nothing.
LONG WINAPI DetourUpdateThread(HANDLE thread);
// Queues a detour of *pointer to detour. On commit, *pointer becomes the
// trampoline through which the original function stays callable.
LONG WINAPI DetourAttach(PVOID* pointer, PVOID detour);
// Queues the removal of a detour: *pointer is a trampoline returned by an
// earlier attach of detour. On commit, *pointer gets the original target back.
// Refused when the target's jump was rewritten by someone else since.
LONG WINAPI DetourDetach(PVOID* pointer, PVOID detour);
// Applies the transaction. 0 on success; otherwise a nonzero Win32 error code,
// with every target and pointer of the transaction left as it was.
LONG WINAPI DetourTransactionCommit(void);
// Abandons the transaction without touching any target.
LONG WINAPI DetourTransactionAbort(void);

// The name of an error code that the functions above return, such as
// "ERROR_INVALID_BLOCK" (a target that cannot be patched safely); "NO_ERROR"
// for 0 and "unknown error" for a code they never return.
const char* WINAPI DetourErrorName(LONG error);

#ifdef __cplusplus
}
#endif
