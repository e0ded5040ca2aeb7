#pragma once
// Executable memory that a test fills with machine code of its own, so that
// every prologue is exactly what the case needs.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

// The functions the tests write take one argument in ecx and return eax: the
// x64 convention, and fastcall on x86.
#if defined(_M_IX86) || defined(__i386__)
#define TESTCALL __fastcall
constexpr bool kIsX64 = false;
#else
#define TESTCALL
constexpr bool kIsX64 = true;
#endif

using TestFn = int(TESTCALL*)(int);

class CodeArena {
 public:
  // Near: within rel32 reach of the test program's own functions. Far (x64):
  // more than 4 GB away from them, so a jump to them needs a relay.
  enum class Placement { Near, Far };

  explicit CodeArena(Placement placement = Placement::Near, size_t size = 64 * 1024);
  ~CodeArena();
  CodeArena(const CodeArena&) = delete;
  CodeArena& operator=(const CodeArena&) = delete;

  uint8_t* base() const { return base_; }
  uint8_t* Here() const { return base_ + used_; }

  // Appends bytes; returns where they start.
  uint8_t* Emit(std::initializer_list<uint8_t> bytes);
  void EmitInt32(int32_t value);
  void EmitPointer(const void* pointer);
  // The displacement field of a branch or RIP-relative operand that reaches
  // destination, when `after` more bytes of the instruction follow the field.
  void EmitRel32(const void* destination, size_t after = 0);
  // A memory operand's disp32: RIP-relative on x64, absolute on x86.
  void EmitMemoryDisp(const void* destination, size_t after = 0);
  void Pad(size_t count, uint8_t fill = 0xCC);
  // Starts the next function on a 16-byte boundary.
  void Align();

  std::vector<uint8_t> Snapshot() const { return std::vector<uint8_t>(base_, base_ + used_); }

 private:
  uint8_t* base_ = nullptr;
  size_t size_ = 0;
  size_t used_ = 0;
};
