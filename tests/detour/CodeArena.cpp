/*
 * Builds machine code in one executable block, placed above the test program's image or, for Far
 * on x64, a further 16 GB up. Each write lands at the cursor, used_, and moves it on, so calls
 * must follow the byte order of the code.
 */
#include "CodeArena.h"

#include <cstring>
#include <stdexcept>

namespace {

// Windows places reservations on 64 KB boundaries, so addresses in between are not worth trying.
constexpr uintptr_t kStep = 64 * 1024;

uintptr_t ImageEnd() {
  auto* image = reinterpret_cast<uint8_t*>(GetModuleHandleW(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(image);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  return reinterpret_cast<uintptr_t>(image) + nt->OptionalHeader.SizeOfImage;
}

// Searches upwards through 16384 steps of 64 KB, 1 GB in all, half of rel32's 2 GB reach.
uint8_t* AllocateFrom(uintptr_t start, size_t size) {
  start = (start + kStep - 1) / kStep * kStep;
  for (uintptr_t at = start, tries = 0; tries < 16384; at += kStep, ++tries)
    if (void* p = VirtualAlloc(reinterpret_cast<void*>(at), size, MEM_RESERVE | MEM_COMMIT,
                               PAGE_EXECUTE_READWRITE))
      return static_cast<uint8_t*>(p);
  return nullptr;
}

}  // namespace

CodeArena::CodeArena(Placement placement, size_t size) : size_(size) {
  uintptr_t start = ImageEnd();
  if (placement == Placement::Far && kIsX64)
    start = static_cast<uintptr_t>(uint64_t{start} + (uint64_t{1} << 34));
  base_ = AllocateFrom(start, size);
  if (base_ == nullptr) throw std::runtime_error("no memory for test code");
  // 0xCC is int3, so a stray jump into bytes not yet emitted traps.
  std::memset(base_, 0xCC, size_);
}

CodeArena::~CodeArena() { VirtualFree(base_, 0, MEM_RELEASE); }

uint8_t* CodeArena::Emit(std::initializer_list<uint8_t> bytes) {
  uint8_t* start = Here();
  for (uint8_t b : bytes) base_[used_++] = b;
  return start;
}

void CodeArena::EmitInt32(int32_t value) {
  std::memcpy(Here(), &value, sizeof value);
  used_ += sizeof value;
}

void CodeArena::EmitPointer(const void* pointer) {
  std::memcpy(Here(), &pointer, sizeof pointer);
  used_ += sizeof pointer;
}

void CodeArena::EmitRel32(const void* destination, size_t after) {
  // Counted from the instruction's end: a field at 0x1000 with one byte after it and destination
  // 0x1100 gives 0x1100 - 0x1005 = 0xFB.
  const uintptr_t end = reinterpret_cast<uintptr_t>(Here()) + 4 + after;
  EmitInt32(static_cast<int32_t>(reinterpret_cast<uintptr_t>(destination) - end));
}

void CodeArena::EmitMemoryDisp(const void* destination, size_t after) {
  if (kIsX64) EmitRel32(destination, after);
  else EmitInt32(static_cast<int32_t>(reinterpret_cast<uintptr_t>(destination)));
}

void CodeArena::Pad(size_t count, uint8_t fill) {
  std::memset(Here(), fill, count);
  used_ += count;
}

// With 21 bytes used this adds 11; with 32, the outer remainder turns 16 into 0.
void CodeArena::Align() { Pad((16 - used_ % 16) % 16); }
