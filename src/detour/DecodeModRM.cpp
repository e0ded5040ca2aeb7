// ModRM, SIB and displacement: their size follows mod, r/m, the SIB base and
// the address size (16-bit forms on x86 with a 67 prefix).
#include "DecodeCursor.h"

namespace detour::decoding {

bool ReadModRM(Cursor& c, Instruction& out, ModRM& m, bool registerOnly) {
  uint8_t b = 0;
  if (!c.Next(b)) return false;
  m.mod = static_cast<uint8_t>(b >> 6);
  m.reg = static_cast<uint8_t>((b >> 3) & 7);
  m.rm = static_cast<uint8_t>(b & 7);
  if (registerOnly || m.Register()) return true;

  if (c.Address16()) {
    // [bx+si] ... [bx]; mod 00 r/m 110 is a bare disp16.
    size_t disp = m.mod == 1 ? 1 : m.mod == 2 ? 2 : (m.rm == 6 ? 2 : 0);
    return c.Skip(disp);
  }

  size_t disp = m.mod == 1 ? 1 : m.mod == 2 ? 4 : 0;
  if (m.rm == 4) {
    uint8_t sib = 0;
    if (!c.Next(sib)) return false;
    // A SIB base of 101 under mod 00 means disp32 and no base (never RIP).
    if (m.mod == 0 && (sib & 7) == 5) disp = 4;
  } else if (m.mod == 0 && m.rm == 5) {
    disp = 4;
    if (c.X64()) {
      // With 67 this is EIP-relative: the target wraps at 4 GB, which a moved
      // copy cannot reproduce.
      if (c.addressSize) return false;
      out.ripDispOffset = static_cast<uint8_t>(c.pos);
    }
  }
  return c.Skip(disp);
}

}  // namespace detour::decoding
