// Tricky encodings, one table per architecture: what the decoder must measure
// and classify, and what it must refuse.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "Decoder.h"

namespace {

using detour::Arch;
using detour::Flow;

// Feeds byte sequences to detour::Decode and compares the resulting Instruction with a
// hand-written expectation. Ok or Bad starts each table row, and chained Goes, Rel, Rip and Imm
// calls refine it; fields that an accepted row leaves alone keep their defaults and are compared
// too. Two parameterized suites, one per architecture, hand their rows to ExpectDecodes, which
// turns the hex text into bytes, decodes them, and for an accepted row decodes a lengthened and a
// shortened copy as well. The tables are constant and each test builds its own buffers, so rows do
// not depend on one another. A separate test covers a null pointer and a size of zero.
struct Case {
  const char* name;
  const char* hex;     // the instruction's bytes
  // May be smaller than the number of bytes in hex: DecThenMov supplies six bytes and expects 1,
  // because 48 is a whole instruction in 32-bit mode.
  uint8_t length = 0;  // 0: the decoder must refuse it
  // A row without Goes or Rel still makes a claim: the decoder must report Next, as for Syscall.
  Flow flow = Flow::Next;
  // Counted from the first byte, prefixes included: in 66 0f 84 34 12 the displacement starts at
  // 3. Zero can mean "none" because an opcode byte comes before any displacement.
  uint8_t relOffset = 0;
  uint8_t relSize = 0;
  // Also counted from the first byte, with 0 for none: f0 48 0f b1 0d puts the displacement at 5.
  // No size goes with it, since this field is four bytes wide.
  uint8_t ripDispOffset = 0;
  // The sum of all immediate bytes, not the size of one operand: Enter has 2 + 1 = 3, and a 32-bit
  // far pointer has 4 + 2 = 6. A moffs address counts here as well, but a branch displacement does
  // not; that belongs to relSize.
  uint8_t immSize = 0;

  // Changes a copy, so calls can chain from the temporary that Ok returns. Rip and Imm may come in
  // either order because they set different fields; Goes and Rel both set flow, so the later one
  // wins.
  constexpr Case Goes(Flow f) const { Case c = *this; c.flow = f; return c; }
  // Sets the flow together with the displacement, so a relative branch needs no Goes of its own.
  // JccNear, 0f 84 and four more bytes, gives offset 2 and size 4, which add up to its length of
  // 6.
  constexpr Case Rel(Flow f, uint8_t offset, uint8_t size) const {
    Case c = Goes(f);
    c.relOffset = offset;
    c.relSize = size;
    return c;
  }
  constexpr Case Rip(uint8_t offset) const { Case c = *this; c.ripDispOffset = offset; return c; }
  constexpr Case Imm(uint8_t size) const { Case c = *this; c.immSize = size; return c; }
};

// The length must not be 0 here, because ExpectDecodes would take the row for one that has to be
// refused.
constexpr Case Ok(const char* name, const char* hex, uint8_t length) {
  Case c{name, hex};
  c.length = length;
  return c;
}
// Leaves length at 0, which is what selects the refusal check; the remaining expectations of such
// a row are not read.
constexpr Case Bad(const char* name, const char* hex) { return Case{name, hex}; }

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// Case. Without it a failure would show the raw bytes of the struct, pointers included.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Removes the spaces first and then reads the digits in pairs, so the spacing of a row has no
// effect on its bytes. The doubled spaces that arise where two macros meet are therefore harmless.
std::vector<uint8_t> Bytes(const char* hex) {
  std::vector<uint8_t> out;
  std::string digits;
  for (const char* p = hex; *p; ++p)
    if (*p != ' ') digits += *p;
  // Writing the bound as i + 1 < size, not i < size - 1, keeps an empty string from wrapping the
  // unsigned size; it simply yields no bytes.
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  return out;
}

// A displacement or immediate of 4 or 8 bytes, to keep the tables readable.
#define D32 " 78 56 34 12 "
// Adjacent literals join at compile time: "48 b8" I64 becomes ten bytes, 2 of opcode and 8 of
// immediate. The spaces at both ends only keep the joined text legible.
#define I64 " 88 77 66 55 44 33 22 11 "

// A REX prefix counts only directly before the opcode. In 48 66 b8 34 12 the 66 cancels the 48,
// leaving a 2-byte immediate and a length of 5; in 66 48 b8 the REX.W stands and the immediate is
// 8 bytes, 11 in all. Bad covers more than undefined opcodes: EipRelativeRefused and XbeginRefused
// are encodings a processor may run, yet the decoder must turn them down. The prefix rows pin the
// limit from both sides, 15 bytes accepted and 16 refused.
const Case kX64Cases[] = {
    // Prefixes and operand size.
    Ok("Nop", "90", 1),
    Ok("SubRspImm8", "48 83 ec 28", 4).Imm(1),
    Ok("SubRspImm32", "48 81 ec e8 01 00 00", 7).Imm(4),
    Ok("CmpWordImm16", "66 81 7c 24 08 34 12", 7).Imm(2),
    Ok("MovImm32", "b8" D32, 5).Imm(4),
    Ok("MovImm16", "66 b8 34 12", 4).Imm(2),
    Ok("MovImm64", "48 b8" I64, 10).Imm(8),
    Ok("RexWBeatsOperandSize", "66 48 b8" I64, 11).Imm(8),
    Ok("RexBeforePrefixIgnored", "48 66 b8 34 12", 5).Imm(2),
    Ok("LastRexCounts", "40 48 b8" I64, 11).Imm(8),
    Ok("EarlierRexWIgnored", "48 40 b8" D32, 7).Imm(4),
    Ok("MovRaxImm32SignExtended", "48 c7 c0" D32, 7).Imm(4),
    Ok("ImulImm32", "48 69 c0" D32, 7).Imm(4),
    Ok("PushImm32", "68" D32, 5).Imm(4),
    Ok("PushImm16", "66 68 34 12", 4).Imm(2),
    Ok("Enter", "c8 10 00 01", 4).Imm(3),
    Ok("FourteenPrefixes", "66 66 66 66 66 66 66 66 66 66 66 66 66 66 90", 15),
    Bad("SixteenBytes", "66 66 66 66 66 66 66 66 66 66 66 66 66 66 66 90"),
    Ok("MixedPrefixStack", "f0 2e 3e 26 64 65 36 66 83 00 01", 11).Imm(1),
    // ModRM, SIB, displacements.
    Ok("SibRsp", "8b 04 24", 3),
    Ok("SibDisp8", "8b 44 24 08", 4),
    Ok("SibDisp32", "8b 84 24" D32, 7),
    Ok("RbpDisp8", "8b 45 00", 3),
    Ok("R12NeedsSib", "41 8b 04 24", 4),
    Ok("SibNoBase", "48 8d 04 25" D32, 8),
    Ok("SibNoBaseR13Index", "42 8b 04 2d" D32, 8),
    Ok("X87Memory", "d9 7c 24 08", 4),
    Ok("MovCrIgnoresMod", "0f 20 05", 3),
    // RIP-relative, with immediates after the displacement.
    Ok("MovRip", "48 8b 05" D32, 7).Rip(3),
    Ok("RexBStillRip", "41 8b 05" D32, 7).Rip(3),
    Ok("CmpRipImm8", "80 3d" D32 "01", 7).Rip(2).Imm(1),
    Ok("MovRipImm32", "c7 05" D32 D32, 10).Rip(2).Imm(4),
    Ok("MovRipImm16", "66 c7 05" D32 "34 12", 9).Rip(3).Imm(2),
    Ok("TestRipImm32Alias", "f7 0d" D32 D32, 10).Rip(2).Imm(4),
    Ok("NotRipNoImm", "f7 15" D32, 6).Rip(2),
    Ok("LockCmpxchgRip", "f0 48 0f b1 0d" D32, 9).Rip(5),
    Ok("PshufbRip", "66 0f 38 00 05" D32, 9).Rip(5),
    Ok("PextrdRipImm8", "66 0f 3a 16 05" D32 "01", 10).Rip(5).Imm(1),
    Ok("ThreeDNowRipSuffix", "0f 0f 05" D32 "b4", 8).Rip(3).Imm(1),
    Ok("PopRip", "8f 05" D32, 6).Rip(2),
    Bad("EipRelativeRefused", "67 8b 05" D32),
    // moffs: the address size sets the field.
    Ok("MoffsLoad64", "a1" I64, 9).Imm(8),
    Ok("MoffsStoreRexW", "48 a3" I64, 10).Imm(8),
    Ok("MoffsOperandSizeKeepsAddress", "66 a1" I64, 10).Imm(8),
    Ok("MoffsAddress32", "67 a1" D32, 6).Imm(4),
    // Groups with ModRM.reg-dependent shapes.
    Ok("TestImm8", "f6 c1 01", 3).Imm(1),
    Ok("NotNoImm", "f6 d1", 2),
    Ok("TestImm32RexW", "48 f7 c1" D32, 7).Imm(4),
    Ok("TestImm16", "66 f7 c1 34 12", 5).Imm(2),
    Bad("IncDecGroupBad", "fe d0"),
    Bad("MovImmGroupBad", "c6 c8 01"),
    Ok("Xabort", "c6 f8 01", 3).Imm(1),
    Bad("XbeginRefused", "c7 f8" D32),
    Bad("LeaRegisterBad", "8d c0"),
    // Relative branches.
    Ok("JmpShort", "eb fe", 2).Rel(Flow::JumpRel, 1, 1),
    Ok("JmpNear", "e9" D32, 5).Rel(Flow::JumpRel, 1, 4),
    Ok("BndJmp", "f2 e9" D32, 6).Rel(Flow::JumpRel, 2, 4),
    Ok("CallNear", "e8" D32, 5).Rel(Flow::CallRel, 1, 4),
    Ok("AddrSizeCall", "67 e8" D32, 6).Rel(Flow::CallRel, 2, 4),
    Ok("JccShort", "74 05", 2).Rel(Flow::CondJumpRel, 1, 1),
    Ok("JccHinted", "2e 74 05", 3).Rel(Flow::CondJumpRel, 2, 1),
    Ok("JccNear", "0f 84" D32, 6).Rel(Flow::CondJumpRel, 2, 4),
    Ok("Loop", "e2 fe", 2).Rel(Flow::LoopRel, 1, 1),
    Ok("Jrcxz", "e3 fe", 2).Rel(Flow::LoopRel, 1, 1),
    Ok("Jecxz", "67 e3 fe", 3).Rel(Flow::LoopRel, 2, 1),
    Bad("OperandSizeJmpRefused", "66 e9 34 12 00 00"),
    Bad("OperandSizeJccRefused", "66 0f 84 34 12 00 00"),
    Bad("OperandSizeJmpShortRefused", "66 eb fe"),
    // Returns, indirect branches, traps.
    Ok("Ret", "c3", 1).Goes(Flow::Return),
    Ok("RepRet", "f3 c3", 2).Goes(Flow::Return),
    Ok("RetImm16", "c2 08 00", 3).Goes(Flow::Return).Imm(2),
    Ok("RetfImm16", "ca 04 00", 3).Goes(Flow::Return).Imm(2),
    Ok("Iretq", "48 cf", 2).Goes(Flow::Return),
    Ok("JmpRip", "ff 25" D32, 6).Goes(Flow::JumpIndirect).Rip(2),
    Ok("RexWJmpRip", "48 ff 25" D32, 7).Goes(Flow::JumpIndirect).Rip(3),
    Ok("CallRip", "ff 15" D32, 6).Goes(Flow::CallIndirect).Rip(2),
    Ok("JmpRax", "ff e0", 2).Goes(Flow::JumpIndirect),
    Ok("CallR11", "41 ff d3", 3).Goes(Flow::CallIndirect),
    Ok("CallFarMemory", "ff 1c 24", 3).Goes(Flow::CallIndirect),
    Ok("JmpFarRip", "48 ff 2d" D32, 7).Goes(Flow::JumpIndirect).Rip(3),
    Bad("CallFarRegisterBad", "ff d8"),
    Bad("JmpFarRegisterBad", "ff e8"),
    Bad("FfSlash7Bad", "ff f8"),
    Ok("PushMemory", "ff 30", 2),
    Ok("Int3", "cc", 1).Goes(Flow::Trap),
    Ok("IntN", "cd 29", 2).Goes(Flow::Trap).Imm(1),
    Ok("Int1", "f1", 1).Goes(Flow::Trap),
    Ok("Hlt", "f4", 1).Goes(Flow::Trap),
    Ok("Ud2", "0f 0b", 2).Goes(Flow::Trap),
    Ok("Ud1", "0f b9 c0", 3).Goes(Flow::Trap),
    Ok("Ud0", "0f ff c0", 3).Goes(Flow::Trap),
    // Two- and three-byte maps.
    Ok("NopDisp8", "0f 1f 44 00 00", 5),
    Ok("NopWideSegment", "66 2e 0f 1f 84 00 00 00 00 00", 10),
    Ok("Endbr64", "f3 0f 1e fa", 4),
    Ok("Syscall", "0f 05", 2),
    Ok("Movzx", "0f b6 c0", 3),
    Ok("Popcnt", "f3 48 0f b8 c1", 5),
    Bad("JmpeBad", "0f b8 c1"),
    Ok("BtImm8", "0f ba e0 05", 4).Imm(1),
    Ok("ShldImm8", "0f a4 c2 04", 4).Imm(1),
    Ok("Palignr", "66 0f 3a 0f c1 08", 6).Imm(1),
    Ok("Pshufb", "66 0f 38 00 c1", 5),
    Ok("Crc32", "f2 48 0f 38 f1 c1", 6),
    Ok("ThreeDNow", "0f 0f c1 b4", 4).Imm(1),
    Ok("Extrq", "66 0f 78 c0 01 02", 6).Imm(2),
    Ok("Insertq", "f2 0f 78 c1 01 02", 6).Imm(2),
    Ok("Vmread", "0f 78 c0", 3),
    Ok("Cmpxchg8b", "0f c7 0f", 3),
    Bad("Group6Slash6Bad", "0f 00 f0"),
    Bad("TwoByte04Bad", "0f 04"),
    Bad("TwoByte24Bad", "0f 24 c0"),
    Bad("Map0F38FFBad", "0f 38 ff c0"),
    Bad("Map0F3A00Bad", "0f 3a 00 c0 00"),
    // VEX, EVEX, XOP.
    Ok("Vzeroupper", "c5 f8 77", 3),
    Ok("VexRexR", "c5 78 28 c1", 4),
    Ok("VmovapsRip", "c5 fc 28 05" D32, 8).Rip(4),
    Ok("Vinsertf128", "c4 e3 7d 18 c1 01", 6).Imm(1),
    Ok("VpextrdRipImm8", "c4 e3 79 16 05" D32 "01", 10).Rip(5).Imm(1),
    Ok("Vpshufd", "c5 f9 70 c1 1b", 5).Imm(1),
    Ok("Vpshufb", "c4 e2 79 00 c1", 5),
    Ok("Andn", "c4 e2 78 f2 c1", 5),
    Bad("VexMap0Bad", "c4 e0 78 10 c1"),
    Bad("VexMap4Bad", "c4 e4 78 10 c1"),
    Bad("VexUnknownOpcodeBad", "c5 06 00 00"),
    Bad("VexAfterOperandSizeBad", "66 c5 f8 77"),
    Bad("VexAfterRexBad", "48 c5 f8 77"),
    Ok("EvexRip", "62 f1 7c 48 28 05" D32, 10).Rip(6),
    Ok("EvexDisp8", "62 f1 7c 48 28 40 01", 7),
    Ok("EvexMap3Imm8", "62 f3 7d 48 39 c1 01", 7).Imm(1),
    Ok("EvexMap1Imm8", "62 f1 7d 48 72 e0 05", 7).Imm(1),
    Ok("EvexMap5", "62 f5 7c 48 58 c1", 6),
    Bad("EvexMap0Bad", "62 f0 7c 48 28 c1"),
    Bad("EvexReservedBitBad", "62 f1 78 48 28 c1"),
    Ok("XopMap8Imm8", "8f e8 78 c0 c1 05", 6).Imm(1),
    Ok("XopMap9", "8f e9 78 80 c1", 5),
    Ok("XopMapAImm32", "8f ea 78 10 c0" D32, 9).Imm(4),
    Ok("PopRegister", "8f c0", 2),
    Bad("PopSlash4Bad", "8f e0"),
    // Opcodes that 64-bit mode dropped or reused.
    Bad("PushEsBad", "06"),
    Bad("PopEsBad", "07"),
    Bad("PushCsBad", "0e"),
    Bad("PushSsBad", "16"),
    Bad("PopSsBad", "17"),
    Bad("PushDsBad", "1e"),
    Bad("PopDsBad", "1f"),
    Bad("DaaBad", "27"),
    Bad("DasBad", "2f"),
    Bad("AaaBad", "37"),
    Bad("AasBad", "3f"),
    Bad("PushaBad", "60"),
    Bad("PopaBad", "61"),
    Bad("BoundIsEvex", "62 00 00 00 00 00"),
    Bad("Group82Bad", "82 c0 01"),
    Bad("CallFarDirectBad", "9a 00 00 00 00 00 00"),
    Bad("LesIsVex", "c4 00 00 00 00"),
    Bad("LdsIsVex", "c5 06 00 00"),
    Bad("IntoBad", "ce"),
    Bad("AamBad", "d4 0a"),
    Bad("AadBad", "d5 0a"),
    Bad("SalcBad", "d6"),
    Bad("JmpFarDirectBad", "ea 00 00 00 00 00 00"),
    Bad("LoneRexBad", "48"),
};

// Several byte strings recur from the 64-bit table with another answer, so a change for one mode
// has to be checked against both. 66 e9 34 12 is a branch here, with a 2-byte displacement at
// offset 2. After c5 the top two bits of the next byte decide: f8 has 11 and starts a vector
// prefix, while 46 has 01 and makes c5 46 08 an old load with an 8-bit displacement, 3 bytes long.
const Case kX86Cases[] = {
    // Where CreateFontIndirectW starts under Wine.
    Ok("LeaEcxEsp4", "8d 4c 24 04", 4),
    Ok("AndEspImm8", "83 e4 f0", 3).Imm(1),
    Ok("PushEcxDisp", "ff 71 fc", 3),
    Ok("MovEdiEdi", "8b ff", 2),
    // 40-4F are inc and dec, not REX.
    Ok("IncEax", "40", 1),
    Ok("DecEax", "48", 1),
    Ok("DecThenMov", "48 b8" D32, 1),
    Ok("NoImm64", "b8" D32, 5).Imm(4),
    Ok("MovImm16", "66 b8 34 12", 4).Imm(2),
    // Absolute disp32 is not RIP-relative on x86.
    Ok("MovAbsolute", "8b 05" D32, 6),
    Ok("JmpIndirectAbsolute", "ff 25" D32, 6).Goes(Flow::JumpIndirect),
    Ok("MovImmAbsolute", "c7 05" D32 D32, 10).Imm(4),
    // 16-bit addressing with 67.
    Ok("Addr16Disp16", "67 8b 06 34 12", 5),
    Ok("Addr16BxSi", "67 8b 00", 3),
    Ok("Addr16SiNoSib", "67 8b 04", 3),
    Ok("Addr16SiDisp8", "67 8b 44 08", 4),
    Ok("Addr16BpDisp8", "67 8b 46 08", 4),
    Ok("Addr16BpDisp16", "67 8b 86 34 12", 5),
    Ok("Addr16Imm", "67 c7 06 34 12" D32, 9).Imm(4),
    // moffs.
    Ok("Moffs32", "a1" D32, 5).Imm(4),
    Ok("Moffs16", "67 a1 34 12", 4).Imm(2),
    Ok("MoffsOperandSize", "66 a1" D32, 6).Imm(4),
    // Far pointers and operand size on branches.
    Ok("CallFar", "9a" D32 "23 00", 7).Goes(Flow::CallIndirect).Imm(6),
    Ok("CallFar16", "66 9a 34 12 23 00", 6).Goes(Flow::CallIndirect).Imm(4),
    Ok("JmpFar", "ea" D32 "23 00", 7).Goes(Flow::JumpIndirect).Imm(6),
    Ok("CallRel32", "e8" D32, 5).Rel(Flow::CallRel, 1, 4),
    Ok("CallRel16", "66 e8 34 12", 4).Rel(Flow::CallRel, 2, 2),
    Ok("JmpRel16", "66 e9 34 12", 4).Rel(Flow::JumpRel, 2, 2),
    Ok("JccRel16", "66 0f 84 34 12", 5).Rel(Flow::CondJumpRel, 3, 2),
    Ok("JccRel32", "0f 84" D32, 6).Rel(Flow::CondJumpRel, 2, 4),
    Ok("Jecxz", "e3 fe", 2).Rel(Flow::LoopRel, 1, 1),
    Ok("Jcxz", "67 e3 fe", 3).Rel(Flow::LoopRel, 2, 1),
    Ok("Loopne", "e0 fe", 2).Rel(Flow::LoopRel, 1, 1),
    Bad("Rel8WrapsAt64K", "66 74 05"),
    Bad("LoopWrapsAt64K", "66 e2 fe"),
    Ok("Retn", "c2 0c 00", 3).Goes(Flow::Return).Imm(2),
    Ok("Iret", "cf", 1).Goes(Flow::Return),
    Ok("CallFarMemory", "ff 1d" D32, 6).Goes(Flow::CallIndirect),
    // Opcodes that exist only here.
    Ok("PushEs", "06", 1),
    Ok("PopDs", "1f", 1),
    Ok("Daa", "27", 1),
    Ok("Pusha", "60", 1),
    Ok("Popa", "61", 1),
    Ok("Arpl", "63 c0", 2),
    Ok("Group82", "82 c0 01", 3).Imm(1),
    Ok("Into", "ce", 1).Goes(Flow::Trap),
    Ok("Aam", "d4 0a", 2).Imm(1),
    Ok("Aad", "d5 0a", 2).Imm(1),
    Ok("Salc", "d6", 1),
    // C4, C5, 62: old meaning with a memory operand, vector prefix with mod 11.
    Ok("Les", "c4 06", 2),
    Ok("LesDisp32", "c4 05" D32, 6),
    Ok("Lds", "c5 46 08", 3),
    Ok("Bound", "62 06", 2),
    Ok("VexVzeroupper", "c5 f8 77", 3),
    Ok("VexVinsertf128", "c4 e3 7d 18 c1 01", 6).Imm(1),
    Ok("VexAbsolute", "c5 fc 28 05" D32, 8),
    Ok("EvexVmovaps", "62 f1 7c 48 28 c1", 6),
    Ok("XopMap8", "8f e8 78 c0 c1 05", 6).Imm(1),
    Ok("PopMemory", "8f 05" D32, 6),
    // Shared rules, seen from 32-bit mode.
    Ok("FifteenBytes", "f0 f0 f0 f0 f0 f0 f0 f0 f0 f0 f0 f0 f0 f0 90", 15),
    Bad("SixteenBytes", "f0 f0 f0 f0 f0 f0 f0 f0 f0 f0 f0 f0 f0 f0 f0 90"),
    Ok("TestImm32", "f7 c1" D32, 6).Imm(4),
    Ok("TestImm16", "66 f7 c1 34 12", 5).Imm(2),
    Ok("IntN", "cd 2e", 2).Goes(Flow::Trap).Imm(1),
    Ok("Sysenter", "0f 34", 2),
    Bad("IncDecGroupBad", "fe d0"),
    Bad("LeaRegisterBad", "8d c0"),
    Bad("XbeginRefused", "c7 f8" D32),
    Bad("LonePrefixBad", "66"),
};

// The ASSERT macros return from this function, which is why it returns void. They do not stop the
// caller, but both callers do nothing afterwards.
void ExpectDecodes(Arch arch, const Case& c) {
  std::vector<uint8_t> bytes = Bytes(c.hex);
  detour::Instruction insn;
  bool ok = detour::Decode(bytes.data(), bytes.size(), arch, insn);
  // Refused rows must leave here: further down, c.length - 1 would be -1 and the shortened copy
  // would end before it began.
  if (c.length == 0) {
    // The cast prints a number even if length has a character-sized type, which a stream would
    // write as a character.
    EXPECT_FALSE(ok) << "decoded as " << int(insn.length) << " bytes";
    return;
  }
  // The fields are worth comparing only after a successful decode, so this one stops the row. The
  // comparisons below are EXPECT, so one run reports every field that differs.
  ASSERT_TRUE(ok);
  EXPECT_EQ(insn.length, c.length);
  EXPECT_EQ(insn.flow, c.flow);
  EXPECT_EQ(insn.relOffset, c.relOffset);
  EXPECT_EQ(insn.relSize, c.relSize);
  EXPECT_EQ(insn.ripDispOffset, c.ripDispOffset);
  EXPECT_EQ(insn.immSize, c.immSize);
  // Checks the decoder's own numbers against each other: MovRipImm16 has 3 + 4 + 2 = 9. As the
  // fields were just compared with the row, a table entry whose numbers do not add up fails here
  // even when the decoder agrees with it.
  if (insn.ripDispOffset != 0) {
    // A RIP-relative target counts from the end: disp32, then only immediates.
    EXPECT_EQ(insn.ripDispOffset + 4 + insn.immSize, insn.length);
  }
  // There is no immediate term because the displacement is the last field of a relative branch:
  // JccRel16 has 3 + 2 = 5.
  if (insn.relSize != 0) {
    EXPECT_EQ(insn.relOffset + insn.relSize, insn.length);
  }

  // The same instruction followed by other bytes measures the same...
  std::vector<uint8_t> longer = bytes;
  // The extra bytes give a decoder that takes too much something to take, so the mistake shows up
  // as a greater length and not as a refusal. Sixteen is more than the longest accepted
  // instruction.
  longer.resize(bytes.size() + 16, 0xCC);
  detour::Instruction again;
  ASSERT_TRUE(detour::Decode(longer.data(), longer.size(), arch, again));
  EXPECT_EQ(again.length, c.length);
  // ...and cut short by one byte it is refused, never read beyond the end.
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + (c.length - 1));
  // Each decode gets a fresh Instruction, so nothing left by an earlier call can pass for a result
  // of this one.
  detour::Instruction shorter;
  // The cut follows the expected length, not the size of the hex text, so DecThenMov shrinks from
  // six bytes to none. Every one-byte instruction ends up as an empty buffer here, and
  // FourteenPrefixes as prefixes without an opcode.
  EXPECT_FALSE(detour::Decode(cut.data(), cut.size(), arch, shorter));
}

// Two distinct types give two suites, each with its own table. The architecture comes from the
// suite and is not stored in the row.
class X64Decoder : public ::testing::TestWithParam<Case> {};
class X86Decoder : public ::testing::TestWithParam<Case> {};

TEST_P(X64Decoder, MeasuresAndClassifies) { ExpectDecodes(Arch::X64, GetParam()); }
TEST_P(X86Decoder, MeasuresAndClassifies) { ExpectDecodes(Arch::X86, GetParam()); }

// Turns the row's name into the last part of the test name, as in
// Encodings/X64Decoder.MeasuresAndClassifies/Nop. GoogleTest therefore requires names of letters,
// digits and underscores, unique within a table; the two tables may share a name.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Encodings, X64Decoder, ::testing::ValuesIn(kX64Cases), CaseName);
INSTANTIATE_TEST_SUITE_P(Encodings, X86Decoder, ::testing::ValuesIn(kX86Cases), CaseName);

// A null pointer with a nonzero size cannot be written as a table row, because Bytes always
// produces a vector of matching size.
TEST(DecoderInput, RefusesNullAndEmpty) {
  detour::Instruction insn;
  // The size is a plausible 15, so a check for zero size alone would not refuse this call.
  EXPECT_FALSE(detour::Decode(nullptr, 15, Arch::X64, insn));
  const uint8_t nop = 0x90;
  // The pointer leads to a valid one-byte instruction, so a decoder that read it before looking at
  // the size would accept it.
  EXPECT_FALSE(detour::Decode(&nop, 0, Arch::X86, insn));
}

}  // namespace
