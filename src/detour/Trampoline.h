#pragma once
// The trampoline builder: which first instructions of a target must move, how
// each is rewritten to keep its meaning at a new address, and the code itself.
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "Decoder.h"
#include "Hook.h"

namespace detour {

enum class Rewrite : uint8_t {
  Copy,         // the bytes as they are (RIP-relative displacement adjusted)
  Jump32,       // jmp rel8/rel32 -> jmp rel32
  CondJump32,   // jcc rel8/rel32 -> jcc rel32
  Call32,       // call rel32 -> call rel32
  LoopStub,     // loop/jcxz rel8 -> the instruction to +2, jmp +5, jmp rel32
};

struct MovedInstruction {
  uint8_t sourceOffset = 0;
  uint8_t emitOffset = 0;
  uint8_t emitSize = 0;
  Instruction decoded;
  Rewrite rewrite = Rewrite::Copy;
  uintptr_t destination = 0;   // of a relative branch, or of a RIP-relative operand
  int internalIndex = -1;      // branch into the moved bytes: the instruction it reaches
};
constexpr size_t kMaxMoved = 8;

struct TrampolinePlan {
  const uint8_t* target = nullptr;
  MovedInstruction moved[kMaxMoved];
  size_t movedCount = 0;
  size_t movedLength = 0;       // bytes of the target that the trampoline replaces
  bool fallsThrough = true;     // the last moved instruction continues: jump back
  size_t codeSize = 0;
  // The slot must lie in [lowest, highest] for every rel32 and RIP-relative
  // displacement to reach (x64; the whole address space on x86).
  uintptr_t lowest = 0;
  uintptr_t highest = UINTPTR_MAX;
};

// Decides how the start of target moves. ERROR_INVALID_BLOCK when it cannot
// move safely: an unknown instruction, a function ending inside the bytes to
// overwrite, or a visible branch from the rest of the function into them.
LONG PlanTrampoline(const uint8_t* target, Arch arch, TrampolinePlan& plan);

// Narrows the plan's window so that code at the slot reaches `destination`
// with a rel32 displacement (x64).
void RequireReach(TrampolinePlan& plan, uintptr_t destination);

// Writes the trampoline for slot into code (kTrampolineCapacity bytes) and
// records its equivalence points in hook.
void EmitTrampoline(const TrampolinePlan& plan, const uint8_t* slot, uint8_t* code, Hook& hook);

// Whether destination is within rel32 reach of code ending at `from`.
bool InRel32Reach(uintptr_t from, uintptr_t destination);

// jmp rel32 at `at` to destination, into out (5 bytes).
void EncodeJump32(uintptr_t at, uintptr_t destination, uint8_t* out);

}  // namespace detour
