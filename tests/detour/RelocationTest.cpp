// Attach, call and detach on functions whose first instructions need each kind
// of relocation, near the detour and (x64) far from it; and the prologues that
// must be refused, which leave the target byte for byte as it was.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "CodeArena.h"
#include "HookFixture.h"

namespace {

using Placement = CodeArena::Placement;

Built At(uint8_t* entry, uint8_t* body) { return Built{reinterpret_cast<TestFn>(entry), body}; }
Built At(uint8_t* entry) { return At(entry, entry); }

// A data word between distinct neighbours, so a displacement off by a few
// bytes reads something else.
const void* Constant40(CodeArena& a) {
  a.Align();
  a.EmitInt32(0x11111111);
  const void* at = a.Here();
  a.EmitInt32(40);
  a.EmitInt32(0x22222222);
  a.Align();
  return at;
}

// lea eax,[rcx+rcx]; add eax,3; ret: 2x+3, long enough to patch.
uint8_t* TwiceXPlusThree(CodeArena& a) {
  a.Align();
  return a.Emit({0x8D, 0x04, 0x09, 0x83, 0xC0, 0x03, 0xC3});
}

Built LoadFromMemory(CodeArena& a) {
  const void* k = Constant40(a);
  uint8_t* f = a.Emit({0x8B, 0x05});  // mov eax,[rip+k] (x86: [k])
  a.EmitMemoryDisp(k);
  a.Emit({0x01, 0xC8, 0xC3});  // add eax,ecx; ret
  return At(f);
}

Built CompareMemoryWithImmediate(CodeArena& a) {
  const void* k = Constant40(a);
  uint8_t* f = a.Emit({0x83, 0x3D});  // cmp dword [rip+k],40: the immediate follows the disp
  a.EmitMemoryDisp(k, 1);
  a.Emit({0x28,
          0x75, 0x04,        // jne +4
          0x8D, 0x41, 0x01,  // lea eax,[rcx+1]
          0xC3,
          0x31, 0xC0, 0xC3});  // xor eax,eax; ret
  return At(f);
}

Built ShortConditionalJump(CodeArena& a) {
  return At(a.Emit({0x85, 0xC9,                    // test ecx,ecx
                    0x74, 0x04,                    // je +4
                    0x8D, 0x04, 0x09,              // lea eax,[rcx+rcx]
                    0xC3,
                    0xB8, 0x07, 0x00, 0x00, 0x00,  // mov eax,7
                    0xC3}));
}

Built NearConditionalJump(CodeArena& a) {
  return At(a.Emit({0x85, 0xC9,                          // test ecx,ecx
                    0x0F, 0x84, 0x04, 0x00, 0x00, 0x00,  // je +4
                    0x8D, 0x04, 0x09, 0xC3,              // lea eax,[rcx+rcx]; ret
                    0xB8, 0x07, 0x00, 0x00, 0x00, 0xC3}));  // mov eax,7; ret
}

Built CallRel32(CodeArena& a) {
  uint8_t* helper = a.Emit({0x8D, 0x41, 0x05, 0xC3});  // lea eax,[rcx+5]; ret
  a.Align();
  uint8_t* f = a.Emit({0xE8});
  a.EmitRel32(helper);
  a.Emit({0x01, 0xC0, 0xC3});  // add eax,eax; ret
  return At(f);
}

Built ShortJumpStub(CodeArena& a) {
  a.Align();
  uint8_t* stub = a.Emit({0xEB, 0x02, 0xCC, 0xCC});
  uint8_t* body = a.Emit({0x8D, 0x04, 0x09, 0x83, 0xC0, 0x03, 0xC3});
  return At(stub, body);
}

Built NearJumpStub(CodeArena& a) {
  uint8_t* body = TwiceXPlusThree(a);
  a.Align();
  uint8_t* stub = a.Emit({0xE9});
  a.EmitRel32(body);
  return At(stub, body);
}

// jmp [rip+cell] on x64, jmp [cell] on x86: an import thunk.
uint8_t* ThunkTo(CodeArena& a, const void* destination) {
  a.Align();
  const void* cell = a.Here();
  a.EmitPointer(destination);
  a.Align();
  uint8_t* thunk = a.Emit({0xFF, 0x25});
  a.EmitMemoryDisp(cell);
  return thunk;
}

Built ImportThunk(CodeArena& a) {
  uint8_t* body = TwiceXPlusThree(a);
  return At(ThunkTo(a, body), body);
}

Built ChainOfStubs(CodeArena& a) {
  uint8_t* body = TwiceXPlusThree(a);
  uint8_t* thunk = ThunkTo(a, body);
  a.Align();
  uint8_t* nearJump = a.Emit({0xE9});
  a.EmitRel32(thunk);
  a.Align();
  uint8_t* shortJump = a.Emit({0xEB, 0x00});
  a.Emit({0xE9});
  a.EmitRel32(nearJump);
  return At(shortJump, body);
}

Built HotPatchPrologue(CodeArena& a) {
  return At(a.Emit({0x8B, 0xFF,        // mov edi,edi
                    0x55,              // push ebp
                    0x8B, 0xEC,        // mov ebp,esp
                    0x8D, 0x04, 0x09,  // lea eax,[ecx+ecx]
                    0x5D, 0xC3}));     // pop ebp; ret
}

Built JumpIfEcxZero(CodeArena& a) {
  // jecxz: on x64 with the address-size prefix, for the upper half of rcx is
  // not part of an int argument.
  uint8_t* f = kIsX64 ? a.Emit({0x67, 0xE3, 0x04}) : a.Emit({0xE3, 0x04});
  a.Emit({0x8D, 0x04, 0x09, 0xC3,                 // lea eax,[rcx+rcx]; ret
          0xB8, 0x09, 0x00, 0x00, 0x00, 0xC3});   // mov eax,9; ret
  return At(f);
}

Built BranchWithinMovedBytes(CodeArena& a) {
  return At(a.Emit({0x85, 0xC9,          // test ecx,ecx
                    0x74, 0x00,          // je +0: to the next moved instruction
                    0x90,                // nop
                    0x8D, 0x04, 0x09,    // lea eax,[rcx+rcx]
                    0xC3}));
}

Built ReturnEndsMovedBytes(CodeArena& a) {
  return At(a.Emit({0x01, 0xC9,   // add ecx,ecx
                    0x89, 0xC8,   // mov eax,ecx
                    0xC3}));      // ret: ends exactly where the jump does
}

Built JumpEndsMovedBytes(CodeArena& a) {
  return At(a.Emit({0x8D, 0x04, 0x09,   // lea eax,[rcx+rcx]
                    0xEB, 0x02,         // jmp +2
                    0xCC, 0xCC,
                    0xC3}));
}

int PlusForty(int x) { return x + 40; }
int PlusOne(int x) { return x + 1; }
int SevenOrTwice(int x) { return x == 0 ? 7 : 2 * x; }
int NineOrTwice(int x) { return x == 0 ? 9 : 2 * x; }
int Twice(int x) { return 2 * x; }
int TwicePlusThree(int x) { return 2 * x + 3; }
int TwicePlusTen(int x) { return 2 * (x + 5); }

struct RelocationCase {
  const char* name;
  Built (*build)(CodeArena&);
  int (*expected)(int);
  bool onX86 = true;
  bool onX64 = true;
};

const RelocationCase kRelocationCases[] = {
    {"LoadFromMemory", LoadFromMemory, PlusForty},
    {"CompareMemoryWithImmediate", CompareMemoryWithImmediate, PlusOne},
    {"ShortConditionalJump", ShortConditionalJump, SevenOrTwice},
    {"NearConditionalJump", NearConditionalJump, SevenOrTwice},
    {"CallRel32", CallRel32, TwicePlusTen},
    {"ShortJumpStub", ShortJumpStub, TwicePlusThree},
    {"NearJumpStub", NearJumpStub, TwicePlusThree},
    {"ImportThunk", ImportThunk, TwicePlusThree},
    {"ChainOfStubs", ChainOfStubs, TwicePlusThree},
    {"HotPatchPrologue", HotPatchPrologue, Twice, true, false},
    {"JumpIfEcxZero", JumpIfEcxZero, NineOrTwice},
    {"BranchWithinMovedBytes", BranchWithinMovedBytes, Twice},
    {"ReturnEndsMovedBytes", ReturnEndsMovedBytes, Twice},
    {"JumpEndsMovedBytes", JumpEndsMovedBytes, Twice},
};

struct Placed {
  RelocationCase c;
  Placement placement;
};

void PrintTo(const Placed& p, std::ostream* os) {
  *os << p.c.name << (p.placement == Placement::Far ? "_Far" : "");
}

std::vector<Placed> PlacedCases() {
  std::vector<Placed> cases;
  for (const RelocationCase& c : kRelocationCases) {
    if (!(kIsX64 ? c.onX64 : c.onX86)) continue;
    cases.push_back({c, Placement::Near});
    if (kIsX64) cases.push_back({c, Placement::Far});
  }
  return cases;
}

const int kInputs[] = {0, 1, 5, -3, 1000};

class RelocationTest : public ::testing::TestWithParam<Placed> {};

TEST_P(RelocationTest, DetourRunsTrampolineKeepsOriginalDetachRestoresBytes) {
  CodeArena arena(GetParam().placement);
  DetachAtEnd detachAtEnd(&g_real, &AddThousand);
  const RelocationCase& c = GetParam().c;
  const Built f = c.build(arena);
  const std::vector<uint8_t> original = arena.Snapshot();
  for (int x : kInputs) ASSERT_EQ(f.entry(x), c.expected(x)) << "the test's own function, x=" << x;

  g_real = f.entry;
  g_detourCalls = 0;
  ASSERT_EQ(AttachAddThousand(), NO_ERROR);
  EXPECT_NE(g_real, f.entry);
  // Only the jump over the start of the body was written.
  const size_t bodyOffset = static_cast<size_t>(f.body - arena.base());
  for (size_t i : ChangedBytes(original, arena.Snapshot())) {
    EXPECT_GE(i, bodyOffset);
    EXPECT_LT(i, bodyOffset + 5);
  }
  for (int x : kInputs) {
    EXPECT_EQ(f.entry(x), c.expected(x) + 1000) << "through the hook, x=" << x;
    EXPECT_EQ(g_real(x), c.expected(x)) << "through the trampoline, x=" << x;
  }
  EXPECT_EQ(g_detourCalls, static_cast<LONG>(std::size(kInputs)));

  ASSERT_EQ(DetachAddThousand(), NO_ERROR);
  EXPECT_EQ(g_real, f.entry);
  EXPECT_EQ(arena.Snapshot(), original);
  for (int x : kInputs) EXPECT_EQ(f.entry(x), c.expected(x)) << "after detach, x=" << x;
  EXPECT_EQ(g_detourCalls, static_cast<LONG>(std::size(kInputs)));
}

INSTANTIATE_TEST_SUITE_P(Prologues, RelocationTest, ::testing::ValuesIn(PlacedCases()));

// --- Prologues that cannot move safely --------------------------------------

Built ReturnInsideOverwrittenBytes(CodeArena& a) {
  return At(a.Emit({0x31, 0xC0, 0xC3}));  // xor eax,eax; ret; then int3 padding
}

Built JumpInsideOverwrittenBytes(CodeArena& a) {
  return At(a.Emit({0x31, 0xC0, 0xEB, 0x04, 0xCC, 0xCC, 0xCC, 0xCC, 0x31, 0xC0, 0xC3}));
}

Built LoopBackIntoOverwrittenBytes(CodeArena& a) {
  return At(a.Emit({0x31, 0xC0,    // xor eax,eax
                    0x01, 0xC8,    // add eax,ecx  <- loop head at offset 2
                    0xFF, 0xC9,    // dec ecx
                    0x75, 0xFA,    // jne offset 2
                    0xC3}));
}

Built JumpBackToStart(CodeArena& a) {
  return At(a.Emit({0x85, 0xC9,    // test ecx,ecx
                    0x74, 0x06,    // je +6: ret
                    0xFF, 0xC9,    // dec ecx
                    0x90, 0x90,
                    0xEB, 0xF6,    // jmp offset 0
                    0xC3}));
}

Built CallIntoOverwrittenBytes(CodeArena& a) {
  uint8_t* f = a.Emit({0x31, 0xC0, 0x01, 0xC8, 0x90, 0xE8});
  a.EmitRel32(f + 2);
  a.Emit({0xC3});
  return At(f);
}

Built UndefinedInstruction(CodeArena& a) {
  return At(a.Emit({0x90, 0x0F, 0x04, 0x90, 0x90, 0x90, 0xC3}));
}

Built Ud2InsideOverwrittenBytes(CodeArena& a) {
  return At(a.Emit({0x90, 0x0F, 0x0B, 0x90, 0x90, 0x90, 0xC3}));
}

Built JumpToItself(CodeArena& a) { return At(a.Emit({0xEB, 0xFE})); }

Built ThunkThroughNull(CodeArena& a) { return At(ThunkTo(a, nullptr)); }

Built Jcc16BitDisplacement(CodeArena& a) {
  return At(a.Emit({0x90, 0x66, 0x0F, 0x84, 0x00, 0x00, 0x90, 0xC3}));
}

struct RefusalCase {
  const char* name;
  Built (*build)(CodeArena&);
  bool onX86 = true;
  bool onX64 = true;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

const RefusalCase kRefusalCases[] = {
    {"ReturnInsideOverwrittenBytes", ReturnInsideOverwrittenBytes},
    {"JumpInsideOverwrittenBytes", JumpInsideOverwrittenBytes},
    {"LoopBackIntoOverwrittenBytes", LoopBackIntoOverwrittenBytes},
    {"JumpBackToStart", JumpBackToStart},
    {"CallIntoOverwrittenBytes", CallIntoOverwrittenBytes},
    {"UndefinedInstruction", UndefinedInstruction},
    {"Ud2InsideOverwrittenBytes", Ud2InsideOverwrittenBytes},
    {"JumpToItself", JumpToItself},
    {"ThunkThroughNull", ThunkThroughNull},
    {"Jcc16BitDisplacement", Jcc16BitDisplacement, true, false},
};

std::vector<RefusalCase> RefusalCases() {
  std::vector<RefusalCase> cases;
  for (const RefusalCase& c : kRefusalCases)
    if (kIsX64 ? c.onX64 : c.onX86) cases.push_back(c);
  return cases;
}

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, CommitFailsAndLeavesTargetAndPointerUnchanged) {
  CodeArena arena;
  DetachAtEnd detachAtEnd(&g_real, &AddThousand);  // should the refusal fail
  const Built f = GetParam().build(arena);
  arena.Pad(32);  // what follows the function is part of what must stay
  const std::vector<uint8_t> original = arena.Snapshot();
  g_real = f.entry;
  EXPECT_EQ(AttachAddThousand(), ERROR_INVALID_BLOCK);
  EXPECT_EQ(g_real, f.entry);
  EXPECT_EQ(arena.Snapshot(), original);
}

INSTANTIATE_TEST_SUITE_P(Prologues, RefusalTest, ::testing::ValuesIn(RefusalCases()));

TEST(RefusalTest, UnreadableTargetIsRefused) {
  void* reserved = VirtualAlloc(nullptr, 64 * 1024, MEM_RESERVE, PAGE_NOACCESS);
  ASSERT_NE(reserved, nullptr);
  g_real = reinterpret_cast<TestFn>(reserved);
  EXPECT_EQ(AttachAddThousand(), ERROR_INVALID_BLOCK);
  EXPECT_EQ(g_real, reinterpret_cast<TestFn>(reserved));
  VirtualFree(reserved, 0, MEM_RELEASE);
}

}  // namespace
