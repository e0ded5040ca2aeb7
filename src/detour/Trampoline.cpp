/*
 * Plans and writes the trampoline that lets a patched function still be called. PlanTrampoline
 * decodes whole instructions until the patch fits, chooses a rewrite for each, lays out the copies
 * and narrows the address window in which the slot may lie. The caller then picks a slot inside
 * that window and passes the same plan to EmitTrampoline, which computes the displacements for the
 * slot's address and records the points that tie trampoline offsets to original addresses. The
 * target's bytes must stay unchanged between the two calls, because emission reads them again.
 */
#include "Trampoline.h"

#include <cstring>

#include "CodeMemory.h"

namespace detour {
namespace {

// How far past the moved bytes the rest of the function is looked at for
// branches back into them.
constexpr size_t kScanLimit = 4096;
// Stay this far inside rel32 reach so that any byte of a 64 KB region works.
constexpr uintptr_t kReachMargin = 0x7FF00000;

int32_t ReadInt32(const uint8_t* p) {
  int32_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

void WriteInt32(uint8_t* p, int32_t value) { std::memcpy(p, &value, sizeof value); }

// The end is the address just past the instruction, from which the CPU counts: end 0x1005 and
// destination 0x1000 give -5.
int32_t Rel32(uintptr_t end, uintptr_t destination) {
  // Reach was checked when the slot was chosen; on x86 the sum wraps at 4 GB.
  return static_cast<int32_t>(static_cast<uint32_t>(destination - end));
}

bool IsRelativeBranch(Flow flow) {
  return flow == Flow::JumpRel || flow == Flow::CondJumpRel || flow == Flow::CallRel ||
         flow == Flow::LoopRel;
}

// Calls, conditional jumps and loops are left out because execution can continue after them.
bool EndsFlow(Flow flow) {
  return flow == Flow::Return || flow == Flow::JumpRel || flow == Flow::JumpIndirect ||
         flow == Flow::Trap;
}

uintptr_t BranchDestination(const uint8_t* code, const Instruction& ins) {
  int32_t rel = 0;
  // The cast sign-extends: a two-byte jump with 0xFE has displacement -2 and lands on itself.
  if (ins.relSize == 1) rel = static_cast<int8_t>(code[ins.relOffset]);
  else if (ins.relSize == 2) rel = static_cast<int16_t>(code[ins.relOffset] | (code[ins.relOffset + 1] << 8));
  else rel = ReadInt32(code + ins.relOffset);
  return reinterpret_cast<uintptr_t>(code) + ins.length + static_cast<uintptr_t>(static_cast<intptr_t>(rel));
}

// Checks that the encoding is one whose rewrite is known, and picks it.
bool ChooseRewrite(const uint8_t* code, MovedInstruction& m) {
  const Instruction& ins = m.decoded;
  switch (ins.flow) {
    case Flow::Next:
    case Flow::CallIndirect:
    case Flow::JumpIndirect:
    case Flow::Return:
      m.rewrite = Rewrite::Copy;
      return true;
    case Flow::JumpRel:
      m.rewrite = Rewrite::Jump32;
      return ins.relSize == 1 || ins.relSize == 4;
    case Flow::CondJumpRel:
      m.rewrite = Rewrite::CondJump32;
      // The byte before the displacement must be the opcode itself, because emission takes the
      // condition from its low four bits.
      if (ins.relSize == 1) return ins.relOffset >= 1 && (code[ins.relOffset - 1] & 0xF0) == 0x70;
      if (ins.relSize == 4)
        return ins.relOffset >= 2 && code[ins.relOffset - 2] == 0x0F &&
               (code[ins.relOffset - 1] & 0xF0) == 0x80;
      return false;
    case Flow::CallRel:
      m.rewrite = Rewrite::Call32;
      return ins.relSize == 4;
    case Flow::LoopRel:
      m.rewrite = Rewrite::LoopStub;
      return ins.relSize == 1 && ins.relOffset + 1u == ins.length;
    case Flow::Trap:
      return false;
  }
  return false;
}

size_t EmittedSize(const MovedInstruction& m) {
  switch (m.rewrite) {
    case Rewrite::Copy: return m.decoded.length;
    case Rewrite::Jump32: return 5;
    case Rewrite::CondJump32: return 6;
    case Rewrite::Call32: return 5;
    // The original instruction, a two-byte short jump and a five-byte long jump: a two-byte loop
    // grows to 9 bytes.
    case Rewrite::LoopStub: return m.decoded.length + 2u + 5u;
  }
  return 0;
}

// Looks through the rest of the function, as far as it can be followed, for a
// branch that lands in the bytes to overwrite.
LONG ScanRest(const TrampolinePlan& plan, Arch arch, size_t available) {
  const uintptr_t base = reinterpret_cast<uintptr_t>(plan.target);
  // Only the patch bytes change. If 7 bytes are moved, a branch to base + 5 or base + 6 still
  // finds the original code there, so it is no obstacle.
  const uintptr_t patchEnd = base + kPatchSize;
  uintptr_t farthest = base + plan.movedLength;  // code known to belong to the function
  for (size_t i = 0; i < plan.movedCount; ++i) {
    const MovedInstruction& m = plan.moved[i];
    if (IsRelativeBranch(m.decoded.flow) && m.decoded.flow != Flow::CallRel &&
        m.destination > farthest && m.destination < base + available)
      farthest = m.destination;
  }
  size_t pos = plan.movedLength;
  // Nothing leads past the moved bytes, so what follows may belong to another function, whose
  // branches say nothing about this one.
  if (!plan.fallsThrough && farthest <= base + pos) return NO_ERROR;
  while (pos < available) {
    Instruction ins;
    if (!Decode(plan.target + pos, available - pos, arch, ins)) break;  // cannot see further
    if (IsRelativeBranch(ins.flow)) {
      const uintptr_t destination = BranchDestination(plan.target + pos, ins);
      // A call of the function itself enters through the detour, as any caller
      // would; every other way into the overwritten bytes breaks.
      const bool intoPatch = ins.flow == Flow::CallRel
                                 ? destination > base && destination < patchEnd
                                 : destination >= base && destination < patchEnd;
      if (intoPatch) return ERROR_INVALID_BLOCK;
      if (ins.flow != Flow::CallRel && destination > farthest && destination < base + available)
        farthest = destination;
    }
    pos += ins.length;
    // A return ends the scan only when no earlier forward branch reaches beyond it; a conditional
    // jump over an early return keeps the scan going.
    if (EndsFlow(ins.flow) && base + pos >= farthest) break;
  }
  return NO_ERROR;
}

}  // namespace

// Pass the address just past the branch as from, since the displacement counts from there. With
// 32-bit addresses every destination can be reached by wrapping.
bool InRel32Reach(uintptr_t from, uintptr_t destination) {
  if constexpr (sizeof(uintptr_t) == 4) return true;
  const int64_t distance = static_cast<int64_t>(destination - from);
  return distance >= INT32_MIN && distance <= INT32_MAX;
}

// The jump is encoded for execution at address at, while out may be a buffer elsewhere. At 0x1000
// with destination 0x2000 the displacement is 0xFFB.
void EncodeJump32(uintptr_t at, uintptr_t destination, uint8_t* out) {
  out[0] = 0xE9;
  WriteInt32(out + 1, Rel32(at + 5, destination));
}

// Intersects the plan's window with the one around destination, so repeated calls leave only
// addresses that suit them all. The ends are clamped so that neither sum nor difference wraps.
void RequireReach(TrampolinePlan& plan, uintptr_t destination) {
  const uintptr_t low = destination > kReachMargin ? destination - kReachMargin : 0;
  const uintptr_t high =
      destination < UINTPTR_MAX - kReachMargin ? destination + kReachMargin : UINTPTR_MAX;
  if (low > plan.lowest) plan.lowest = low;
  if (high < plan.highest) plan.highest = high;
}

LONG PlanTrampoline(const uint8_t* target, Arch arch, TrampolinePlan& plan) {
  plan = TrampolinePlan{};
  plan.target = target;
  const size_t available = ReadableBytes(target, kScanLimit);
  if (available < kPatchSize) return ERROR_INVALID_BLOCK;
  const uintptr_t base = reinterpret_cast<uintptr_t>(target);

  size_t pos = 0;
  // Instructions cannot be split, so more than the patch may move: lengths 1, 3 and 4 give 8
  // bytes.
  while (pos < kPatchSize) {
    if (plan.movedCount == kMaxMoved) return ERROR_INVALID_BLOCK;
    MovedInstruction& m = plan.moved[plan.movedCount++];
    if (!Decode(target + pos, available - pos, arch, m.decoded)) return ERROR_INVALID_BLOCK;
    m.sourceOffset = static_cast<uint8_t>(pos);
    const uint8_t* code = target + pos;
    if (!ChooseRewrite(code, m)) return ERROR_INVALID_BLOCK;
    if (IsRelativeBranch(m.decoded.flow)) m.destination = BranchDestination(code, m.decoded);
    if (m.decoded.ripDispOffset != 0) {
      if (arch != Arch::X64) return ERROR_INVALID_BLOCK;
      // The operand counts from the end of the instruction, immediates included: at 0x1000, length
      // 7 and displacement 0x20, it is 0x1027.
      m.destination = base + pos + m.decoded.length +
                      static_cast<uintptr_t>(static_cast<intptr_t>(ReadInt32(code + m.decoded.ripDispOffset)));
    }
    pos += m.decoded.length;
    if (EndsFlow(m.decoded.flow)) {
      // The function ends before the jump fits: the patch would spill into
      // whatever follows it.
      if (pos < kPatchSize) return ERROR_INVALID_BLOCK;
      // The last moved instruction already leaves the function, so no jump back is added.
      plan.fallsThrough = false;
    }
  }
  plan.movedLength = pos;

  // Branches within the moved bytes stay within the trampoline.
  for (size_t i = 0; i < plan.movedCount; ++i) {
    MovedInstruction& m = plan.moved[i];
    if (!IsRelativeBranch(m.decoded.flow)) continue;
    if (m.destination < base || m.destination >= base + plan.movedLength) continue;
    // A branch to the target's first byte gets index 0 and so goes to the copy, without passing
    // through the detour again.
    for (size_t j = 0; j < plan.movedCount; ++j)
      if (base + plan.moved[j].sourceOffset == m.destination) m.internalIndex = static_cast<int>(j);
    if (m.internalIndex < 0) return ERROR_INVALID_BLOCK;  // into the middle of an instruction
  }

  // Offsets are fixed for all the instructions before any is written, because a branch may refer
  // to a copy further on.
  size_t offset = 0;
  for (size_t i = 0; i < plan.movedCount; ++i) {
    plan.moved[i].emitOffset = static_cast<uint8_t>(offset);
    plan.moved[i].emitSize = static_cast<uint8_t>(EmittedSize(plan.moved[i]));
    offset += plan.moved[i].emitSize;
  }
  if (plan.fallsThrough) offset += 5;
  plan.codeSize = offset;
  // Longer code would run into the relay's place at kRelayOffset.
  if (plan.codeSize > kTrampolineCapacity) return ERROR_INVALID_BLOCK;

  if (arch == Arch::X64) {
    RequireReach(plan, base + plan.movedLength);
    for (size_t i = 0; i < plan.movedCount; ++i) {
      const MovedInstruction& m = plan.moved[i];
      // Branches between moved instructions stay inside the slot and put no limit on where it
      // lies.
      if (m.internalIndex < 0 && (IsRelativeBranch(m.decoded.flow) || m.decoded.ripDispOffset != 0))
        RequireReach(plan, m.destination);
    }
    // Two destinations too far apart leave no address from which both can be reached.
    if (plan.lowest > plan.highest) return ERROR_INVALID_BLOCK;
  }
  return ScanRest(plan, arch, available);
}

// The code is built in a buffer but encoded for slot, its final address. The buffer needs room for
// plan.codeSize bytes.
void EmitTrampoline(const TrampolinePlan& plan, const uint8_t* slot, uint8_t* code, Hook& hook) {
  const uintptr_t base = reinterpret_cast<uintptr_t>(plan.target);
  const uintptr_t slotAddress = reinterpret_cast<uintptr_t>(slot);
  hook.pointCount = 0;
  auto point = [&](size_t offset, bool copyStart, uintptr_t original) {
    if (hook.pointCount < kMaxIpPoints)
      hook.points[hook.pointCount++] = IpPoint{static_cast<uint8_t>(offset), copyStart, original};
  };

  for (size_t i = 0; i < plan.movedCount; ++i) {
    const MovedInstruction& m = plan.moved[i];
    const uint8_t* src = plan.target + m.sourceOffset;
    const size_t length = m.decoded.length;
    uint8_t* out = code + m.emitOffset;
    const uintptr_t at = slotAddress + m.emitOffset;
    const uintptr_t destination =
        m.internalIndex >= 0 ? slotAddress + plan.moved[m.internalIndex].emitOffset : m.destination;
    // The same destination expressed in the target's own code, for the way back, where an address
    // inside the trampoline would be useless.
    const uintptr_t originalDestination =
        m.internalIndex >= 0 ? base + plan.moved[m.internalIndex].sourceOffset : m.destination;
    point(m.emitOffset, true, base + m.sourceOffset);

    switch (m.rewrite) {
      case Rewrite::Copy:
        std::memcpy(out, src, length);
        if (m.decoded.ripDispOffset != 0)
          WriteInt32(out + m.decoded.ripDispOffset, Rel32(at + length, m.destination));
        break;
      case Rewrite::Jump32:
        EncodeJump32(at, destination, out);
        break;
      case Rewrite::CondJump32:
        out[0] = 0x0F;
        // Widens the short form and keeps its condition: 0x74 becomes 0F 84.
        out[1] = static_cast<uint8_t>(0x80 | (src[m.decoded.relOffset - 1] & 0x0F));
        WriteInt32(out + 2, Rel32(at + 6, destination));
        break;
      case Rewrite::Call32:
        // The copied call pushes a return address inside the trampoline, so the slot must outlive
        // the call.
        out[0] = 0xE8;
        WriteInt32(out + 1, Rel32(at + 5, destination));
        break;
      case Rewrite::LoopStub:
        // loop/jcxz have only a rel8 form: branch over a short jump to a long one.
        std::memcpy(out, src, length);
        // When taken, the branch skips the short jump and reaches the long one; otherwise the
        // short jump skips the long one. E2 10 becomes E2 02 EB 05 E9 and a rel32.
        out[length - 1] = 0x02;
        out[length] = 0xEB;
        out[length + 1] = 0x05;
        EncodeJump32(at + length + 2, destination, out + length + 2);
        // Here the loop instruction has already run and not branched. Mapping back to its start
        // would decrement the counter twice, so the point names the instruction after it; the next
        // point, at the long jump, names the branch destination.
        point(m.emitOffset + length, false, base + m.sourceOffset + length);
        point(m.emitOffset + length + 2, false, originalDestination);
        break;
    }
  }
  if (plan.fallsThrough) {
    const size_t offset = plan.codeSize - 5;
    EncodeJump32(slotAddress + offset, base + plan.movedLength, code + offset);
    // A thread at the closing jump has finished all the moved instructions, so its original place
    // is the first byte after them.
    point(offset, false, base + plan.movedLength);
  }
  hook.trampolineSize = plan.codeSize;
}

}  // namespace detour
