#pragma once
// Per-opcode attributes of the legacy opcode maps: what follows the opcode
// byte (ModRM, immediates), where the opcode is invalid, how control flows.
// Opcodes whose shape depends on ModRM.reg, on prefixes or on the mode carry
// kSpecial and are finished in code (Decoder.cpp).
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "Decoder.h"

namespace detour::tables {

// Bits 0-3: the operand field that follows the opcode (and ModRM, if any).
enum Operand : uint16_t {
  kNone = 0,
  kIb = 1,     // imm8
  kIw = 2,     // imm16
  kIz = 3,     // imm16 or imm32 by operand size
  kIv = 4,     // imm16, imm32 or imm64 by operand size (B8+r)
  kIwIb = 5,   // enter
  kAp = 6,     // far pointer: ptr16:16 or ptr16:32
  kOb = 7,     // moffs: an address of the address size
  kJb = 8,     // rel8
  kJz = 9,     // rel16 or rel32
  kOperandMask = 0x000F,
};

constexpr uint16_t kModRM = 1u << 4;
constexpr uint16_t kBadX64 = 1u << 5;   // invalid (or reused as a prefix) in 64-bit mode
constexpr uint16_t kBadX86 = 1u << 6;   // invalid in 32-bit mode
constexpr uint16_t kSpecial = 1u << 7;  // finished by code
constexpr uint16_t kPrefix = 1u << 8;   // legacy prefix (one-byte map only)
constexpr uint16_t kBad = kBadX64 | kBadX86;

// Bits 12-15: the Flow.
constexpr uint16_t FlowBits(Flow f) { return static_cast<uint16_t>(static_cast<uint16_t>(f) << 12); }
constexpr Flow FlowOf(uint16_t e) { return static_cast<Flow>(e >> 12); }
constexpr Operand OperandOf(uint16_t e) { return static_cast<Operand>(e & kOperandMask); }

// Shorthands that keep the tables one row per 16 opcodes.
constexpr uint16_t N = kNone;
constexpr uint16_t M = kModRM;
constexpr uint16_t MIb = kModRM | kIb;
constexpr uint16_t MIz = kModRM | kIz;
constexpr uint16_t Ib = kIb;
constexpr uint16_t Iz = kIz;
constexpr uint16_t P = kPrefix;
constexpr uint16_t X = kBad;
constexpr uint16_t S = kSpecial;
constexpr uint16_t O32 = kBadX64;   // 32-bit mode only, no operands
constexpr uint16_t M32 = kModRM | kBadX64;
constexpr uint16_t JCC = kJb | FlowBits(Flow::CondJumpRel);
constexpr uint16_t JCCZ = kJz | FlowBits(Flow::CondJumpRel);
constexpr uint16_t LOOP = kJb | FlowBits(Flow::LoopRel);
constexpr uint16_t TRAP = FlowBits(Flow::Trap);
constexpr uint16_t RET = FlowBits(Flow::Return);

// One-byte map. 40-4F are REX in 64-bit mode (handled with the prefixes);
// 62, C4, C5 and 8F may start EVEX, VEX and XOP.
inline constexpr uint16_t kOneByte[256] = {
  /* 0x */ M, M, M, M, Ib, Iz, O32, O32, M, M, M, M, Ib, Iz, O32, S,
  /* 1x */ M, M, M, M, Ib, Iz, O32, O32, M, M, M, M, Ib, Iz, O32, O32,
  /* 2x */ M, M, M, M, Ib, Iz, P, O32, M, M, M, M, Ib, Iz, P, O32,
  /* 3x */ M, M, M, M, Ib, Iz, P, O32, M, M, M, M, Ib, Iz, P, O32,
  /* 4x */ N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N,
  /* 5x */ N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, N,
  /* 6x */ O32, O32, S, M, P, P, P, P, Iz, MIz, Ib, MIb, N, N, N, N,
  /* 7x */ JCC, JCC, JCC, JCC, JCC, JCC, JCC, JCC, JCC, JCC, JCC, JCC, JCC, JCC, JCC, JCC,
  /* 8x */ MIb, MIz, MIb | kBadX64, MIb, M, M, M, M, M, M, M, M, M, S, M, S,
  /* 9x */ N, N, N, N, N, N, N, N, N, N, kAp | kBadX64 | FlowBits(Flow::CallIndirect), N, N, N, N, N,
  /* Ax */ kOb, kOb, kOb, kOb, N, N, N, N, Ib, Iz, N, N, N, N, N, N,
  /* Bx */ Ib, Ib, Ib, Ib, Ib, Ib, Ib, Ib, kIv, kIv, kIv, kIv, kIv, kIv, kIv, kIv,
  /* Cx */ MIb, MIb, kIw | RET, RET, S, S, S, S, kIwIb, N, kIw | RET, RET, TRAP, Ib | TRAP,
           kBadX64 | TRAP, RET,
  /* Dx */ M, M, M, M, Ib | kBadX64, Ib | kBadX64, O32, N, M, M, M, M, M, M, M, M,
  /* Ex */ LOOP, LOOP, LOOP, LOOP, Ib, Ib, Ib, Ib, kJz | FlowBits(Flow::CallRel),
           kJz | FlowBits(Flow::JumpRel), kAp | kBadX64 | FlowBits(Flow::JumpIndirect),
           kJb | FlowBits(Flow::JumpRel), N, N, N, N,
  /* Fx */ P, TRAP, P, P, TRAP, N, S, S, N, N, N, N, N, N, S, S,
};

// Two-byte map (0F xx). 38 and 3A escape to the three-byte maps.
inline constexpr uint16_t kTwoByte[256] = {
  /* 0x */ S, M, M, M, X, N, N, RET, N, N, X, TRAP, X, M, N, S,
  /* 1x */ M, M, M, M, M, M, M, M, M, M, M, M, M, M, M, M,
  /* 2x */ S, S, S, S, X, X, X, X, M, M, M, M, M, M, M, M,
  /* 3x */ N, N, N, N, N, RET, X, N, S, X, S, X, X, X, X, X,
  /* 4x */ M, M, M, M, M, M, M, M, M, M, M, M, M, M, M, M,
  /* 5x */ M, M, M, M, M, M, M, M, M, M, M, M, M, M, M, M,
  /* 6x */ M, M, M, M, M, M, M, M, M, M, M, M, M, M, M, M,
  /* 7x */ MIb, MIb, MIb, MIb, M, M, M, N, S, S, X, X, M, M, M, M,
  /* 8x */ JCCZ, JCCZ, JCCZ, JCCZ, JCCZ, JCCZ, JCCZ, JCCZ, JCCZ, JCCZ, JCCZ, JCCZ, JCCZ, JCCZ, JCCZ, JCCZ,
  /* 9x */ M, M, M, M, M, M, M, M, M, M, M, M, M, M, M, M,
  /* Ax */ N, N, N, M, MIb, M, X, X, N, N, RET, M, MIb, M, M, M,
  /* Bx */ M, M, M, M, M, M, M, M, S, M | TRAP, MIb, M, M, M, M, M,
  /* Cx */ M, M, MIb, M, MIb, MIb, MIb, M, N, N, N, N, N, N, N, N,
  /* Dx */ M, M, M, M, M, M, M, M, M, M, M, M, M, M, M, M,
  /* Ex */ M, M, M, M, M, M, M, M, M, M, M, M, M, M, M, M,
  /* Fx */ M, M, M, M, M, M, M, M, M, M, M, M, M, M, M, M | TRAP,
};

// Three-byte maps: every opcode has a ModRM byte; 0F 3A ones add an imm8.
// A bit per opcode: the ones that exist outside VEX/EVEX.
struct Bitmap256 {
  uint32_t words[8];
  constexpr bool Has(uint8_t op) const { return (words[op >> 5] >> (op & 31)) & 1u; }
};

constexpr Bitmap256 MakeBitmap(std::initializer_list<std::pair<int, int>> ranges) {
  Bitmap256 b{};
  for (auto [lo, hi] : ranges)
    for (int op = lo; op <= hi; ++op) b.words[op >> 5] |= 1u << (op & 31);
  return b;
}

inline constexpr Bitmap256 kMap0F38 = MakeBitmap({
    {0x00, 0x0B}, {0x10, 0x10}, {0x14, 0x15}, {0x17, 0x17}, {0x1C, 0x1E},
    {0x20, 0x25}, {0x28, 0x2B}, {0x30, 0x35}, {0x37, 0x41}, {0x80, 0x82},
    {0xC8, 0xCD}, {0xCF, 0xCF}, {0xDB, 0xDF}, {0xF0, 0xF6}, {0xF8, 0xF9},
});

inline constexpr Bitmap256 kMap0F3A = MakeBitmap({
    {0x08, 0x0F}, {0x14, 0x17}, {0x20, 0x22}, {0x40, 0x42}, {0x44, 0x44},
    {0x60, 0x63}, {0xCC, 0xCC}, {0xCE, 0xCF}, {0xDF, 0xDF},
});

// The VEX and EVEX map 1 (0F) opcodes that exist; those of the other maps are
// not checked.
inline constexpr Bitmap256 kVexMap1 = MakeBitmap({
    {0x10, 0x17}, {0x28, 0x2F}, {0x41, 0x4B}, {0x50, 0x7F}, {0x90, 0x93},
    {0x98, 0x99}, {0xAE, 0xAE}, {0xC2, 0xC2}, {0xC4, 0xC6}, {0xD0, 0xFF},
});

// VEX and EVEX map 1 (0F) opcodes with an imm8; map 3 (0F 3A) always has one.
inline constexpr Bitmap256 kVexMap1Imm8 = MakeBitmap({{0x70, 0x73}, {0xC2, 0xC2}, {0xC4, 0xC6}});

}  // namespace detour::tables
