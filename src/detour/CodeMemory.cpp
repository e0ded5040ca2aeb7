/*
 * Checks whether memory can be read or written, and changes page protection around writes to code.
 * The checks ask VirtualQuery and describe only that moment; another thread may change the pages
 * afterwards. To write code, call MakeWritable, write, then pass the protection it saved to
 * RestoreProtection, and call FlushCode on the new bytes.
 */
#include "CodeMemory.h"

#include <cstdint>
#include <initializer_list>

namespace detour {
namespace {

// Execute-only pages (PAGE_EXECUTE) do not count as readable.
bool IsReadable(DWORD protect) {
  if (protect & (PAGE_GUARD | PAGE_NOACCESS)) return false;
  return (protect & (PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                     PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)) != 0;
}

bool IsWritable(DWORD protect) {
  if (protect & (PAGE_GUARD | PAGE_NOACCESS)) return false;
  return (protect & (PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE |
                     PAGE_EXECUTE_WRITECOPY)) != 0;
}

}  // namespace

size_t ReadableBytes(const void* p, size_t wanted) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(p);
  uintptr_t at = start;
  // Steps region by region. With p at 0x1FF0, 0x40 bytes wanted and nothing committed from 0x2000
  // on, the second query stops the walk and 0x10 is returned.
  while (at - start < wanted) {
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof info) == 0) break;
    if (info.State != MEM_COMMIT || !IsReadable(info.Protect)) break;
    const uintptr_t end = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
    if (end <= at) break;  // wrapped at the top of the address space
    at = end;
  }
  const size_t readable = at - start;
  return readable < wanted ? readable : wanted;
}

bool IsWritablePointer(const void* p) {
  if (p == nullptr) return false;
  // A 4-byte pointer at 0x1FFE ends at 0x2001, so its last byte is checked as well.
  const uintptr_t start = reinterpret_cast<uintptr_t>(p);
  // A variable that straddles two pages needs both.
  for (uintptr_t at : {start, start + sizeof(void*) - 1}) {
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof info) == 0) return false;
    if (info.State != MEM_COMMIT || !IsWritable(info.Protect)) return false;
  }
  return true;
}

LONG MakeWritable(void* p, size_t size, DWORD& previous) {
  if (VirtualProtect(p, size, PAGE_EXECUTE_READWRITE, &previous)) return NO_ERROR;
  const LONG error = static_cast<LONG>(GetLastError());
  // A failure must not be reported as NO_ERROR, even if the last error reads 0.
  return error != NO_ERROR ? error : ERROR_INVALID_BLOCK;
}

void RestoreProtection(void* p, size_t size, DWORD previous) {
  // VirtualProtect fails without a place to store the old protection.
  DWORD ignored;
  VirtualProtect(p, size, previous, &ignored);
}

void FlushCode(const void* p, size_t size) {
  FlushInstructionCache(GetCurrentProcess(), p, size);
}

}  // namespace detour
