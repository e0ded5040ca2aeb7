#pragma once
// Instruction-length decoding for x86 and x64 general-purpose code, with what
// relocation needs to know about each instruction.
#include <cstddef>
#include <cstdint>

namespace detour {

enum class Arch : uint8_t { X86, X64 };

// How control leaves an instruction.
enum class Flow : uint8_t {
  Next,          // falls through to the next instruction
  JumpRel,       // jmp rel8 / rel16 / rel32
  CondJumpRel,   // jcc rel8 / rel32 (0x70-0x7F, 0x0F 0x80-0x8F)
  LoopRel,       // loop, loope, loopne, jcxz / jecxz / jrcxz: rel8 only, no long form
  CallRel,       // call rel32 (rel16 with an operand-size prefix on x86)
  Return,        // ret, ret imm16, retf, iret
  JumpIndirect,  // jmp r/m, jmp far
  CallIndirect,  // call r/m, call far
  Trap,          // int3, int n, ud2, hlt and the like: never falls through usefully
};

struct Instruction {
  uint8_t length = 0;      // bytes, 1 to 15
  Flow flow = Flow::Next;
  // The signed displacement of a relative branch: offset of the field in the
  // instruction and its size in bytes (1, 2 or 4); 0 when there is none.
  uint8_t relOffset = 0;
  uint8_t relSize = 0;
  // x64 RIP-relative memory operand: offset of its disp32 field; 0 when none.
  uint8_t ripDispOffset = 0;
  // Bytes after the ModRM-addressed displacement (immediate operands, moffs
  // and far pointers, the 3DNow! suffix): a RIP-relative target is relative to
  // the end of the instruction, so these matter when the instruction is moved
  // (they are counted in length). A relative branch's field is not among them.
  uint8_t immSize = 0;
};

// Decodes the instruction at code, reading at most `available` bytes.
//
// When it accepts an instruction that the CPU executes, its answer (length,
// flow, branch field, RIP-relative field, immediate bytes) is exact. It follows the
// encoding's structure (prefixes, the opcode maps, ModRM/SIB/displacement,
// immediates, the VEX/EVEX/XOP field layouts) and does not check validity
// beyond it: some encodings that raise #UD (prefix and opcode pairs that do
// not exist, VEX/EVEX/XOP fields out of range, 3DNow! suffixes without an
// instruction, reserved x87 forms) are accepted with the length their
// structure gives. That is harmless where it is used: such code faults in a
// moved copy just as it would have faulted in place.
//
// Returns false (out is then unspecified) for an opcode its tables leave
// undefined or mark invalid in the architecture, for an encoding longer than
// `available` or than 15 bytes, and for the few valid forms whose meaning a
// moved copy cannot keep: xbegin (its relative fallback address has no Flow),
// near branches with a 66 prefix on x64 (Intel and AMD disagree on them) and
// rel8 branches with one on x86 (the target wraps at 64 KB), and EIP-relative
// operands (x64 with 67: the target wraps at 4 GB).
bool Decode(const uint8_t* code, size_t available, Arch arch, Instruction& out);

}  // namespace detour
