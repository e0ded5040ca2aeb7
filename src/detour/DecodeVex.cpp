// The vector prefixes: VEX (C4 three-byte, C5 two-byte), EVEX (62) and AMD's
// XOP (8F). Each carries its opcode map; what follows the opcode is a ModRM
// (with SIB and displacement) and, for some maps and opcodes, an immediate.
#include "DecodeCursor.h"
#include "OpcodeTables.h"

namespace detour::decoding {
namespace {

// 66, F2, F3, F0 or REX in front of a vector prefix make the CPU raise #UD.
bool PrefixesAllowVector(const Cursor& c) {
  return !c.operandSize && !c.rep && !c.repne && !c.lock && c.rex == 0;
}

// Opcode, ModRM and the imm8 of the VEX and EVEX maps 0F, 0F 38 and 0F 3A
// (and EVEX maps 5 and 6, which have no immediates).
bool ReadVectorBody(Cursor& c, Instruction& out, uint8_t map) {
  uint8_t op = 0;
  if (!c.Next(op)) return false;
  if (map == 1 && !tables::kVexMap1.Has(op)) return false;
  // vzeroupper / vzeroall are the one VEX opcode without a ModRM.
  if (map == 1 && op == 0x77) return true;
  ModRM m;
  if (!ReadModRM(c, out, m)) return false;
  bool imm8 = map == 3 || (map == 1 && tables::kVexMap1Imm8.Has(op));
  return !imm8 || ReadImmediate(c, out, 1);
}

}  // namespace

bool ReadVex(Cursor& c, Instruction& out) {
  if (!PrefixesAllowVector(c)) return false;
  uint8_t escape = 0, b1 = 0;
  if (!c.Next(escape) || !c.Next(b1)) return false;
  uint8_t map = 1;
  if (escape == 0xC4) {
    map = b1 & 0x1F;
    if (map < 1 || map > 3) return false;
    if (!c.Skip(1)) return false;  // W vvvv L pp
  }
  return ReadVectorBody(c, out, map);
}

bool ReadEvex(Cursor& c, Instruction& out) {
  if (!PrefixesAllowVector(c)) return false;
  uint8_t p0 = 0, p1 = 0;
  if (!c.Skip(1) || !c.Next(p0) || !c.Next(p1) || !c.Skip(1)) return false;
  uint8_t map = p0 & 7;
  // P0 bit 3 is reserved 0 and P1 bit 2 reserved 1; maps 1-3, 5 and 6 exist.
  if ((p0 & 0x08) != 0 || (p1 & 0x04) == 0) return false;
  if (map == 0 || map == 4 || map == 7) return false;
  return ReadVectorBody(c, out, map);
}

bool ReadXop(Cursor& c, Instruction& out) {
  if (!PrefixesAllowVector(c)) return false;
  uint8_t b1 = 0, op = 0;
  if (!c.Skip(1) || !c.Next(b1) || !c.Skip(1) || !c.Next(op)) return false;
  uint8_t map = b1 & 0x1F;
  if (map < 8 || map > 10) return false;
  ModRM m;
  if (!ReadModRM(c, out, m)) return false;
  // Map 8 takes an imm8, map 9 none, map 10 (bextr, lwpins, lwpval) an imm32.
  return map == 9 || ReadImmediate(c, out, map == 8 ? 1 : 4);
}

}  // namespace detour::decoding
