// The decoder's driver: prefixes, then the opcode maps, with the opcodes whose
// shape depends on ModRM.reg, on a prefix or on the mode finished here.
#include "Decoder.h"

#include <algorithm>

#include "DecodeCursor.h"
#include "OpcodeTables.h"

namespace detour {
namespace {

using decoding::Cursor;
using decoding::ModRM;
using decoding::ReadImmediate;
using decoding::ReadModRM;
namespace t = tables;

bool Invalid(uint16_t entry, const Cursor& c) {
  return (entry & (c.X64() ? t::kBadX64 : t::kBadX86)) != 0;
}

bool ReadRelative(Cursor& c, Instruction& out, size_t n) {
  out.relOffset = static_cast<uint8_t>(c.pos);
  out.relSize = static_cast<uint8_t>(n);
  return c.Skip(n);
}

// The field that follows the opcode (and its ModRM) in the legacy maps.
bool ReadOperand(Cursor& c, Instruction& out, t::Operand kind) {
  switch (kind) {
    case t::kNone: return true;
    case t::kIb: return ReadImmediate(c, out, 1);
    case t::kIw: return ReadImmediate(c, out, 2);
    case t::kIz: return ReadImmediate(c, out, c.Operand16() ? 2 : 4);
    case t::kIv: return ReadImmediate(c, out, c.RexW() ? 8 : c.Operand16() ? 2 : 4);
    case t::kIwIb: return ReadImmediate(c, out, 3);
    case t::kAp: return ReadImmediate(c, out, c.Operand16() ? 4 : 6);
    case t::kOb:
      return ReadImmediate(c, out, c.X64() ? (c.addressSize ? 4 : 8) : (c.addressSize ? 2 : 4));
    case t::kJb:
      // With 66 the target wraps at 64 KB (on x64 only on AMD): a moved copy
      // would branch elsewhere.
      if (c.operandSize) return false;
      return ReadRelative(c, out, 1);
    case t::kJz:
      // On x86, 66 makes the field rel16. In 64-bit mode Intel ignores 66 on a
      // near branch and AMD truncates the target to 16 bits.
      if (c.X64() && c.operandSize) return false;
      return ReadRelative(c, out, c.Operand16() ? 2 : 4);
    default: return false;
  }
}

// A vector prefix on x86 must be followed by a byte with mod 11; otherwise the
// opcode is its old meaning (LES, LDS, BOUND), which takes memory operands.
bool VectorPrefixAt(const Cursor& c) {
  if (c.X64()) return true;
  uint8_t next = 0;
  return c.Peek(next, 1) && (next >> 6) == 3;
}

bool DecodeSpecialOneByte(Cursor& c, Instruction& out, uint8_t op) {
  ModRM m;
  if (!ReadModRM(c, out, m)) return false;
  switch (op) {
    case 0x62:  // BOUND
    case 0xC4:  // LES
    case 0xC5:  // LDS
    case 0x8D:  // LEA
      return !m.Register();
    case 0x8F:  // POP r/m; the other reg values are XOP or nothing
      return m.reg == 0;
    case 0xC6:
    case 0xC7:
      if (m.reg == 0) return ReadOperand(c, out, op == 0xC6 ? t::kIb : t::kIz);
      // C6 F8 is xabort imm8. C7 F8 (xbegin) takes a fallback address
      // relative to the instruction; nothing relocates it, so it is refused.
      return op == 0xC6 && m.mod == 3 && m.reg == 7 && m.rm == 0 && ReadImmediate(c, out, 1);
    case 0xF6:
    case 0xF7:
      // test r/m, imm: /0 and its alias /1; the other forms have no immediate.
      if (m.reg > 1) return true;
      return ReadOperand(c, out, op == 0xF6 ? t::kIb : t::kIz);
    case 0xFE:
      return m.reg <= 1;
    case 0xFF:
      switch (m.reg) {
        case 2: out.flow = Flow::CallIndirect; return true;
        case 3: out.flow = Flow::CallIndirect; return !m.Register();
        case 4: out.flow = Flow::JumpIndirect; return true;
        case 5: out.flow = Flow::JumpIndirect; return !m.Register();
        case 7: return false;
        default: return true;
      }
    default:
      return false;
  }
}

bool DecodeThreeByte(Cursor& c, Instruction& out, uint8_t escape) {
  uint8_t op = 0;
  if (!c.Next(op)) return false;
  const t::Bitmap256& map = escape == 0x38 ? t::kMap0F38 : t::kMap0F3A;
  if (!map.Has(op)) return false;
  ModRM m;
  if (!ReadModRM(c, out, m)) return false;
  return escape == 0x38 || ReadImmediate(c, out, 1);
}

bool DecodeTwoByte(Cursor& c, Instruction& out) {
  uint8_t op = 0;
  if (!c.Next(op)) return false;
  const uint16_t entry = t::kTwoByte[op];
  if (Invalid(entry, c)) return false;
  out.flow = t::FlowOf(entry);
  ModRM m;
  if (entry & t::kSpecial) {
    switch (op) {
      case 0x38:
      case 0x3A:
        return DecodeThreeByte(c, out, op);
      case 0x00:  // group 6: /6 and /7 do not exist
        return ReadModRM(c, out, m) && m.reg < 6;
      case 0x0F:  // 3DNow!: the real opcode is a suffix byte after the operands
        return ReadModRM(c, out, m) && ReadImmediate(c, out, 1);
      case 0x20: case 0x21: case 0x22: case 0x23:  // mov to/from CR, DR: mod ignored
        return ReadModRM(c, out, m, true);
      case 0x78:  // vmread; with 66 extrq, with F2 insertq: both take imm8, imm8
        if (!ReadModRM(c, out, m)) return false;
        return !(c.operandSize || c.repne) || ReadImmediate(c, out, 2);
      case 0x79:  // vmwrite; extrq / insertq with register operands
        return ReadModRM(c, out, m);
      case 0xB8:  // popcnt needs F3; without it the opcode is IA-64's jmpe
        return c.rep && ReadModRM(c, out, m);
      default:
        return false;
    }
  }
  if ((entry & t::kModRM) && !ReadModRM(c, out, m)) return false;
  return ReadOperand(c, out, t::OperandOf(entry));
}

bool DecodeOneByte(Cursor& c, Instruction& out, uint8_t op) {
  switch (op) {
    case 0xC4:
    case 0xC5:
      if (VectorPrefixAt(c)) return decoding::ReadVex(c, out);
      break;
    case 0x62:
      if (VectorPrefixAt(c)) return decoding::ReadEvex(c, out);
      break;
    case 0x8F: {
      uint8_t next = 0;
      if (c.Peek(next, 1) && (next & 0x1F) >= 8) return decoding::ReadXop(c, out);
      break;
    }
    default:
      break;
  }
  ++c.pos;
  if (op == 0x0F) return DecodeTwoByte(c, out);
  const uint16_t entry = t::kOneByte[op];
  if (Invalid(entry, c)) return false;
  out.flow = t::FlowOf(entry);
  if (entry & t::kSpecial) return DecodeSpecialOneByte(c, out, op);
  ModRM m;
  if ((entry & t::kModRM) && !ReadModRM(c, out, m)) return false;
  return ReadOperand(c, out, t::OperandOf(entry));
}

}  // namespace

bool Decode(const uint8_t* code, size_t available, Arch arch, Instruction& out) {
  out = Instruction{};
  if (code == nullptr) return false;
  Cursor c;
  c.code = code;
  c.limit = std::min(available, decoding::kMaxLength);
  c.arch = arch;
  uint8_t op = 0;
  if (!decoding::ReadPrefixes(c) || !c.Peek(op)) return false;
  if (!DecodeOneByte(c, out, op)) return false;
  out.length = static_cast<uint8_t>(c.pos);
  return true;
}

}  // namespace detour
