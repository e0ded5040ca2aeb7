// Legacy prefixes (any number, any order, repeats allowed) and REX.
#include "DecodeCursor.h"

namespace detour::decoding {

bool ReadPrefixes(Cursor& c) {
  for (;;) {
    uint8_t b = 0;
    if (!c.Peek(b)) return false;
    switch (b) {
      case 0x66: c.operandSize = true; break;
      case 0x67: c.addressSize = true; break;
      case 0xF0: c.lock = true; break;
      case 0xF2: c.repne = true; c.rep = false; break;
      case 0xF3: c.rep = true; c.repne = false; break;
      case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65: break;
      default:
        if (c.X64() && (b & 0xF0) == 0x40) {
          // Only the REX right before the opcode counts; one followed by a
          // legacy prefix (or by another REX) is ignored by the CPU.
          c.rex = b;
          ++c.pos;
          continue;
        }
        return true;
    }
    c.rex = 0;
    ++c.pos;
  }
}

}  // namespace detour::decoding
