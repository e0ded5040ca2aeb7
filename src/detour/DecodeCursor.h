#pragma once
// The state shared by the decoder's stages while one instruction is read:
// where we are in the bytes, and what the prefixes said.
#include <cstddef>
#include <cstdint>

#include "Decoder.h"

namespace detour::decoding {

// No x86 instruction is longer than this; the CPU faults on longer ones.
constexpr size_t kMaxLength = 15;

struct Cursor {
  const uint8_t* code = nullptr;
  size_t limit = 0;  // min(available, kMaxLength)
  size_t pos = 0;
  Arch arch = Arch::X86;

  // Prefixes.
  bool operandSize = false;  // 66
  bool addressSize = false;  // 67
  bool lock = false;         // F0
  bool repne = false;        // F2
  bool rep = false;          // F3
  uint8_t rex = 0;           // 40-4F in 64-bit mode, when it directly precedes the opcode

  bool X64() const { return arch == Arch::X64; }
  bool RexW() const { return (rex & 0x08) != 0; }
  // 16-bit operands: a 66 prefix that REX.W does not override.
  bool Operand16() const { return operandSize && !RexW(); }
  // 16-bit addressing exists only outside 64-bit mode.
  bool Address16() const { return !X64() && addressSize; }

  bool Has(size_t n) const { return pos + n <= limit; }
  // The byte at pos + ahead, if it is within reach.
  bool Peek(uint8_t& b, size_t ahead = 0) const {
    if (!Has(ahead + 1)) return false;
    b = code[pos + ahead];
    return true;
  }
  bool Next(uint8_t& b) {
    if (!Peek(b)) return false;
    ++pos;
    return true;
  }
  bool Skip(size_t n) {
    if (!Has(n)) return false;
    pos += n;
    return true;
  }
};

// What a ModRM byte (with its SIB and displacement) told.
struct ModRM {
  uint8_t mod = 0;
  uint8_t reg = 0;  // the reg field, without REX.R
  uint8_t rm = 0;
  bool Register() const { return mod == 3; }
};

// Reads legacy prefixes and, in 64-bit mode, a REX prefix that directly
// precedes the opcode. False when the bytes run out.
bool ReadPrefixes(Cursor& c);

// Reads the ModRM byte at pos (and SIB and displacement). registerOnly: the
// instruction ignores mod and always names a register (mov to or from CR/DR).
// Records a RIP-relative displacement in out. False when the bytes run out or
// for an operand that cannot be relocated safely.
bool ReadModRM(Cursor& c, Instruction& out, ModRM& m, bool registerOnly = false);

// The VEX (C4, C5), EVEX (62) and XOP (8F) forms, with the escape byte at pos.
// Reads the whole instruction.
bool ReadVex(Cursor& c, Instruction& out);
bool ReadEvex(Cursor& c, Instruction& out);
bool ReadXop(Cursor& c, Instruction& out);

// Takes an immediate field of n bytes that follows everything else.
inline bool ReadImmediate(Cursor& c, Instruction& out, size_t n) {
  if (!c.Skip(n)) return false;
  out.immSize = static_cast<uint8_t>(out.immSize + n);
  return true;
}

}  // namespace detour::decoding
