#pragma once
// Questions about and changes to the protection of code and data pages.
#include <windows.h>

#include <cstddef>

namespace detour {

// How many of the `wanted` bytes from p can be read without a fault (committed,
// neither no-access nor guard pages).
size_t ReadableBytes(const void* p, size_t wanted);

// Whether the pointer-sized variable at p can be read and written.
bool IsWritablePointer(const void* p);

// Makes [p, p + size) writable and executable; `previous` receives the old
// protection for RestoreProtection. Returns a Win32 error code.
LONG MakeWritable(void* p, size_t size, DWORD& previous);
void RestoreProtection(void* p, size_t size, DWORD previous);

// Makes freshly written code visible to every processor.
void FlushCode(const void* p, size_t size);

}  // namespace detour
