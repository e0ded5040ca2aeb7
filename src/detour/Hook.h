#pragma once
// One detour: the patched target, its trampoline and what undoing it needs.
#include <cstddef>
#include <cstdint>

#include "Decoder.h"

namespace detour {

constexpr Arch kNativeArch = sizeof(void*) == 8 ? Arch::X64 : Arch::X86;

// The target's first bytes become `jmp rel32` to the detour or to its relay.
constexpr size_t kPatchSize = 5;

// A trampoline slot: the relocated instructions and the jump back, then (x64
// only, when the detour is beyond rel32 reach of the target) the relay.
constexpr size_t kSlotSize = 64;
constexpr size_t kRelayOffset = 48;
constexpr size_t kTrampolineCapacity = kRelayOffset;
constexpr size_t kRelaySize = 14;  // jmp [rip+0] followed by the 8-byte address

// Code at slot + offset does what the code at `original` does. copyStart marks
// the copy of the target's instruction at `original`: a thread standing there
// when the hook goes in is moved to the copy. Every point serves the way back.
struct IpPoint {
  uint8_t offset = 0;
  bool copyStart = false;
  uintptr_t original = 0;
};
constexpr size_t kMaxIpPoints = 24;

struct Hook {
  uint8_t* target = nullptr;         // the code patched, after any jump stubs
  void* detour = nullptr;
  void* originalPointer = nullptr;   // what the attached pointer held before
  uint8_t* slot = nullptr;           // trampoline code; relay at kRelayOffset
  bool hasRelay = false;
  size_t movedLength = 0;            // bytes of the target the trampoline holds
  size_t trampolineSize = 0;
  uint8_t originalBytes[kPatchSize] = {};
  uint8_t patchBytes[kPatchSize] = {};
  IpPoint points[kMaxIpPoints];
  size_t pointCount = 0;
};

}  // namespace detour
