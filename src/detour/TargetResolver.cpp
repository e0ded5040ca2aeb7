/*
 * Starting from a code address, follows unconditional jumps and import thunks until it meets other
 * code, and stores that address in resolved. Memory is probed before each read, and resolved is
 * written only on success.
 */
#include "TargetResolver.h"

#include <cstring>

#include "CodeMemory.h"

namespace detour {
namespace {

// Real stubs come one or two deep; a longer chain is a loop.
constexpr int kMaxHops = 16;

int32_t ReadInt32(const uint8_t* p) {
  int32_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// The pointer an import thunk jumps through, or false when p is not one.
bool ThunkCell(const uint8_t* p, size_t readable, Arch arch, uintptr_t& cell) {
  size_t at = 0;
  if (arch == Arch::X64 && readable >= 1 && p[0] == 0x48) at = 1;  // rex.w jmp [rip+disp32]
  // FF 25 is an indirect jump through memory. On x64, a 48 FF 25 at 0x1000 with displacement 0x10
  // ends at 0x1007, so its cell is 0x1017.
  if (readable < at + 6 || p[at] != 0xFF || p[at + 1] != 0x25) return false;
  const int32_t disp = ReadInt32(p + at + 2);
  if (arch == Arch::X64)
    cell = reinterpret_cast<uintptr_t>(p) + at + 6 + static_cast<uintptr_t>(static_cast<intptr_t>(disp));
  else
    cell = static_cast<uint32_t>(disp);
  return true;
}

}  // namespace

LONG ResolveTarget(uint8_t* code, Arch arch, uint8_t*& resolved) {
  uint8_t* p = code;
  // Allows sixteen jumps and one more look at the code behind the last of them.
  for (int hop = 0; hop <= kMaxHops; ++hop) {
    // Eight bytes cover the longest form recognised, the seven-byte jump with a REX prefix.
    const size_t readable = ReadableBytes(p, 8);
    if (readable == 0) return ERROR_INVALID_BLOCK;
    uintptr_t cell = 0;
    if (readable >= 5 && p[0] == 0xE9) {
      p = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(p) + 5 +
                                       static_cast<uintptr_t>(static_cast<intptr_t>(ReadInt32(p + 1))));
    } else if (readable >= 2 && p[0] == 0xEB) {
      p = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(p) + 2 +
                                       static_cast<uintptr_t>(static_cast<intptr_t>(static_cast<int8_t>(p[1]))));
    } else if (ThunkCell(p, readable, arch, cell)) {
      void* next = nullptr;
      // The cell is read as a native pointer, so arch must match the running process.
      if (ReadableBytes(reinterpret_cast<void*>(cell), sizeof next) < sizeof next) return ERROR_INVALID_BLOCK;
      std::memcpy(&next, reinterpret_cast<void*>(cell), sizeof next);
      if (next == nullptr) return ERROR_INVALID_BLOCK;
      p = static_cast<uint8_t*>(next);
    } else {
      resolved = p;
      return NO_ERROR;
    }
  }
  return ERROR_INVALID_BLOCK;
}

}  // namespace detour
