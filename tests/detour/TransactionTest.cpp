// The transaction's rules: who may commit, what a failure leaves behind, and
// which error comes back.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <thread>

#include "CodeArena.h"
#include "HookFixture.h"

namespace {

// A function that can be hooked, and a second one, with snapshots to compare.
class TransactionTest : public ::testing::Test {
 protected:
  // The first function returns 2x+3 and is seven bytes long, enough for the five-byte jump. The
  // second returns after three bytes, so a jump would run past its end, and the attach refuses it.
  // The snapshot comes after the padding, so that a write behind the second function shows as
  // well.
  void SetUp() override {
    first_ = reinterpret_cast<TestFn>(arena_.Emit({0x8D, 0x04, 0x09, 0x83, 0xC0, 0x03, 0xC3}));
    arena_.Align();
    refused_ = reinterpret_cast<TestFn>(arena_.Emit({0x31, 0xC0, 0xC3}));
    arena_.Pad(16);
    original_ = arena_.Snapshot();
    g_real = first_;
  }

  // Checks the pointer, the code bytes and the behaviour: 2 * 4 + 3 = 11, where a hooked call
  // gives 1011. It serves after a detach too, which must bring back the same state.
  void ExpectUntouched() {
    EXPECT_EQ(g_real, first_);
    EXPECT_EQ(arena_.Snapshot(), original_);
    EXPECT_EQ(first_(4), 11);
  }

  // A committed attach puts the trampoline's address into g_real and a committed detach puts
  // first_ back, so the same pointer serves both calls.
  PVOID* Pointer() { return reinterpret_cast<PVOID*>(&g_real); }
  // Static, so that a lambda without captures can call it.
  static PVOID Detour() { return reinterpret_cast<PVOID>(AddThousand); }

  CodeArena arena_;
  // Declared after arena_ and therefore destroyed before it: a detach at that point still finds
  // the target's memory.
  DetachAtEnd detachAtEnd_{&g_real, &AddThousand};
  TestFn first_ = nullptr;
  TestFn refused_ = nullptr;
  std::vector<uint8_t> original_;
};

TEST_F(TransactionTest, CommitWithoutBeginChangesNothing) {
  EXPECT_EQ(DetourTransactionCommit(), ERROR_INVALID_OPERATION);
  EXPECT_EQ(DetourTransactionAbort(), ERROR_INVALID_OPERATION);
  ExpectUntouched();
}

// No call opens a transaction by itself, and the empty transaction at the end commits without
// error.
TEST_F(TransactionTest, CallsOutsideATransactionAreRefused) {
  EXPECT_EQ(DetourAttach(Pointer(), Detour()), ERROR_INVALID_OPERATION);
  EXPECT_EQ(DetourUpdateThread(GetCurrentThread()), ERROR_INVALID_OPERATION);
  EXPECT_EQ(DetourDetach(Pointer(), Detour()), ERROR_INVALID_OPERATION);
  ExpectUntouched();
  // Nothing was queued anywhere: the next transaction starts clean.
  ASSERT_EQ(DetourTransactionBegin(), NO_ERROR);
  EXPECT_EQ(DetourTransactionCommit(), NO_ERROR);
  ExpectUntouched();
}

// The refused calls of the other thread must not count as failures of the owner's transaction,
// unlike a second begin by the owner itself.
TEST_F(TransactionTest, OtherThreadCanNeitherCommitNorUseTheOpenTransaction) {
  ASSERT_EQ(DetourTransactionBegin(), NO_ERROR);
  ASSERT_EQ(DetourAttach(Pointer(), Detour()), NO_ERROR);
  // Zero is NO_ERROR, so a result that was not filled in fails the checks below.
  LONG begin = 0, attach = 0, commit = 0, abort = 0;
  std::thread other([&] {
    begin = DetourTransactionBegin();
    attach = DetourAttach(Pointer(), Detour());
    commit = DetourTransactionCommit();
    abort = DetourTransactionAbort();
  });
  other.join();
  EXPECT_EQ(begin, ERROR_INVALID_OPERATION);
  EXPECT_EQ(attach, ERROR_INVALID_OPERATION);
  EXPECT_EQ(commit, ERROR_INVALID_OPERATION);
  EXPECT_EQ(abort, ERROR_INVALID_OPERATION);
  // The owner's attach is only queued here; the target and the pointer change at the commit.
  ExpectUntouched();

  // The owner's transaction is intact and commits.
  EXPECT_EQ(DetourTransactionCommit(), NO_ERROR);
  EXPECT_EQ(first_(4), 1011);
  EXPECT_EQ(DetachAddThousand(), NO_ERROR);
  ExpectUntouched();
}

// The failed begin sticks as the transaction's error: the valid attach after it gets the same
// code, and so does the commit.
TEST_F(TransactionTest, SecondBeginSpoilsTheTransaction) {
  ASSERT_EQ(DetourTransactionBegin(), NO_ERROR);
  EXPECT_EQ(DetourTransactionBegin(), ERROR_INVALID_OPERATION);
  EXPECT_EQ(DetourAttach(Pointer(), Detour()), ERROR_INVALID_OPERATION);
  EXPECT_EQ(DetourTransactionCommit(), ERROR_INVALID_OPERATION);
  ExpectUntouched();
  // The failed commit has closed the transaction, or this attach could not begin one of its own.
  EXPECT_EQ(AttachAddThousand(), NO_ERROR);
}

TEST_F(TransactionTest, AbortLeavesEverythingAndFreesTheWay) {
  ASSERT_EQ(DetourTransactionBegin(), NO_ERROR);
  ASSERT_EQ(DetourAttach(Pointer(), Detour()), NO_ERROR);
  EXPECT_EQ(DetourTransactionAbort(), NO_ERROR);
  ExpectUntouched();
  // The abort closed the transaction, so nothing is left to commit.
  EXPECT_EQ(DetourTransactionCommit(), ERROR_INVALID_OPERATION);
  EXPECT_EQ(AttachAddThousand(), NO_ERROR);
  EXPECT_EQ(first_(4), 1011);
}

TEST_F(TransactionTest, FailedAttachUndoesTheWholeTransaction) {
  // A copy, so that refused_ keeps the address to compare with after the failure.
  TestFn refused = refused_;
  ASSERT_EQ(DetourTransactionBegin(), NO_ERROR);
  EXPECT_EQ(DetourAttach(Pointer(), Detour()), NO_ERROR);
  EXPECT_EQ(DetourAttach(reinterpret_cast<PVOID*>(&refused), Detour()), ERROR_INVALID_BLOCK);
  // The first attach was accepted, yet the commit drops it along with the refused one.
  EXPECT_EQ(DetourTransactionCommit(), ERROR_INVALID_BLOCK);
  ExpectUntouched();
  EXPECT_EQ(refused, refused_);
  // The transaction is over; the next one works.
  EXPECT_EQ(AttachAddThousand(), NO_ERROR);
}

// Two failures in either order: the first one is what the commit reports.
struct StickyCase {
  const char* name;
  // Picks the order: true makes the null pointer fail first, false the target that is too short.
  bool nullFirst;
};
// googletest finds this by argument-dependent lookup and shows the name in place of the struct's
// raw bytes.
void PrintTo(const StickyCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from TransactionTest.
class FirstErrorTest : public TransactionTest, public ::testing::WithParamInterface<StickyCase> {};

TEST_P(FirstErrorTest, FirstErrorSticks) {
  TestFn refused = refused_;
  auto attachNull = [] { return DetourAttach(nullptr, Detour()); };
  auto attachRefused = [&] { return DetourAttach(reinterpret_cast<PVOID*>(&refused), Detour()); };
  ASSERT_EQ(DetourTransactionBegin(), NO_ERROR);
  const LONG first = GetParam().nullFirst ? ERROR_INVALID_PARAMETER : ERROR_INVALID_BLOCK;
  EXPECT_EQ(GetParam().nullFirst ? attachNull() : attachRefused(), first);
  // Later calls do nothing and report the first error.
  EXPECT_EQ(GetParam().nullFirst ? attachRefused() : attachNull(), first);
  // Even a valid attach and a valid thread handle get the first error now, whichever of the two
  // failures came first.
  EXPECT_EQ(DetourAttach(Pointer(), Detour()), first);
  EXPECT_EQ(DetourUpdateThread(GetCurrentThread()), first);
  EXPECT_EQ(DetourTransactionCommit(), first);
  ExpectUntouched();
}

INSTANTIATE_TEST_SUITE_P(Orders, FirstErrorTest,
                         ::testing::Values(StickyCase{"NullPointerFirst", true},
                                           StickyCase{"RefusedTargetFirst", false}));

// Each null argument is refused at once and comes back from the commit.
struct NullCase {
  const char* name;
  // Attach first, then give the null to DetourDetach instead of DetourAttach.
  bool detach;
  bool nullPointer;    // no pointer at all
  bool nullTarget;     // a pointer that holds null
  bool nullDetour;
};
void PrintTo(const NullCase& c, std::ostream* os) { *os << c.name; }

class NullArgumentTest : public TransactionTest, public ::testing::WithParamInterface<NullCase> {};

TEST_P(NullArgumentTest, RefusedWithInvalidParameter) {
  const NullCase& c = GetParam();
  // With a detour in place, the null argument is the one thing wrong with the detach.
  if (c.detach) {
    ASSERT_EQ(AttachAddThousand(), NO_ERROR);
  }
  TestFn nullTarget = nullptr;
  PVOID* pointer = c.nullPointer ? nullptr
                   : c.nullTarget ? reinterpret_cast<PVOID*>(&nullTarget)
                                  : Pointer();
  PVOID detour = c.nullDetour ? nullptr : Detour();
  // Read after the attach above: in the detach cases this is the trampoline, in the others first_.
  const TestFn before = g_real;
  ASSERT_EQ(DetourTransactionBegin(), NO_ERROR);
  EXPECT_EQ(c.detach ? DetourDetach(pointer, detour) : DetourAttach(pointer, detour), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DetourTransactionCommit(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(g_real, before);
  // A refused detach leaves the detour on, 11 + 1000; a refused attach leaves the plain 11.
  EXPECT_EQ(first_(4), c.detach ? 1011 : 11);
}

INSTANTIATE_TEST_SUITE_P(Arguments, NullArgumentTest,
                         ::testing::Values(NullCase{"AttachNullPointer", false, true, false, false},
                                           NullCase{"AttachPointerToNull", false, false, true, false},
                                           NullCase{"AttachNullDetour", false, false, false, true},
                                           NullCase{"DetachNullPointer", true, true, false, false},
                                           NullCase{"DetachNullDetour", true, false, false, true}));

TEST_F(TransactionTest, DetachOfWhatIsNotAttachedIsRefused) {
  ASSERT_EQ(DetourTransactionBegin(), NO_ERROR);
  // g_real holds first_ itself here, not a trampoline.
  EXPECT_EQ(DetourDetach(Pointer(), Detour()), ERROR_NOT_FOUND);
  EXPECT_EQ(DetourTransactionCommit(), ERROR_NOT_FOUND);
  ExpectUntouched();

  // Detached once, a second detach of the same trampoline finds nothing.
  ASSERT_EQ(AttachAddThousand(), NO_ERROR);
  // The detach sets g_real back to first_, so the copy alone still holds the removed trampoline's
  // address. It is passed to the detach below but must not be called.
  TestFn trampoline = g_real;
  ASSERT_EQ(DetachAddThousand(), NO_ERROR);
  ASSERT_EQ(DetourTransactionBegin(), NO_ERROR);
  EXPECT_EQ(DetourDetach(reinterpret_cast<PVOID*>(&trampoline), Detour()), ERROR_NOT_FOUND);
  EXPECT_EQ(DetourTransactionCommit(), ERROR_NOT_FOUND);
  ExpectUntouched();
}

// If the detach wrote the old bytes back here, it would wipe out the other patcher's jump; if it
// dropped the trampoline, that jump would lead nowhere. So it must refuse and change nothing.
TEST_F(TransactionTest, DetachLeavesATargetThatWasRewrittenSinceTheAttach) {
  ASSERT_EQ(AttachAddThousand(), NO_ERROR);
  const TestFn trampoline = g_real;
  auto* code = reinterpret_cast<uint8_t*>(first_);
  uint8_t ourJump[5];
  std::memcpy(ourJump, code, sizeof ourJump);
  // Another patcher puts a jump of its own over ours: straight into the trampoline.
  const auto rel = static_cast<int32_t>(reinterpret_cast<uintptr_t>(trampoline) -
                                        (reinterpret_cast<uintptr_t>(code) + 5));
  // E9 takes a signed 32-bit distance from the end of its five bytes, hence the + 5 above: from
  // 0x1000 to 0x3000 it is 0x1FFB.
  code[0] = 0xE9;
  std::memcpy(code + 1, &rel, sizeof rel);
  const std::vector<uint8_t> rewritten = arena_.Snapshot();

  EXPECT_EQ(DetachAddThousand(), ERROR_INVALID_BLOCK);
  EXPECT_EQ(g_real, trampoline);
  EXPECT_EQ(arena_.Snapshot(), rewritten);
  // The foreign jump skips the detour, so 1000 is not added, but the call still runs through our
  // trampoline.
  EXPECT_EQ(first_(4), 11);
  // The other patcher goes away again, so that the detour can be taken off.
  std::memcpy(code, ourJump, sizeof ourJump);
  EXPECT_EQ(DetachAddThousand(), NO_ERROR);
}

TEST_F(TransactionTest, SameTargetTwiceInOneTransactionIsRefused) {
  // A second variable with the same address: the refusal has to come from the target, not from the
  // pointer variable being used twice.
  TestFn again = first_;
  ASSERT_EQ(DetourTransactionBegin(), NO_ERROR);
  EXPECT_EQ(DetourAttach(Pointer(), Detour()), NO_ERROR);
  EXPECT_EQ(DetourAttach(reinterpret_cast<PVOID*>(&again), Detour()), ERROR_INVALID_BLOCK);
  EXPECT_EQ(DetourTransactionCommit(), ERROR_INVALID_BLOCK);
  ExpectUntouched();
}

TEST_F(TransactionTest, InvalidThreadHandleComesBackFromTheCommit) {
  ASSERT_EQ(DetourTransactionBegin(), NO_ERROR);
  // Any error will do here; the commit is held to the exact code. The attach that follows is valid
  // and fails just because this error sticks.
  EXPECT_NE(DetourUpdateThread(nullptr), NO_ERROR);
  EXPECT_NE(DetourAttach(Pointer(), Detour()), NO_ERROR);
  EXPECT_EQ(DetourTransactionCommit(), ERROR_INVALID_HANDLE);
  ExpectUntouched();
}

TEST_F(TransactionTest, CallingThreadsOwnHandleSuspendsNothing) {
  // Suspending ourselves would never return; both kinds of handle must be skipped.
  HANDLE own = nullptr;
  // GetCurrentThread gives a pseudo handle, while the duplicate is a real one with another value,
  // so comparing handle values would not show that both mean this thread.
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &own, 0,
                              FALSE, DUPLICATE_SAME_ACCESS));
  ASSERT_EQ(DetourTransactionBegin(), NO_ERROR);
  EXPECT_EQ(DetourUpdateThread(GetCurrentThread()), NO_ERROR);
  EXPECT_EQ(DetourUpdateThread(own), NO_ERROR);
  CloseHandle(own);  // the transaction keeps no use of the caller's handle
  EXPECT_EQ(DetourAttach(Pointer(), Detour()), NO_ERROR);
  EXPECT_EQ(DetourTransactionCommit(), NO_ERROR);
  EXPECT_EQ(first_(4), 1011);
}

// Gives the protection of the page that holds p. The zeroed struct makes a failed query return 0,
// which equals no PAGE_ constant.
DWORD Protection(const void* p) {
  MEMORY_BASIC_INFORMATION info{};
  VirtualQuery(p, &info, sizeof info);
  return info.Protect;
}

// Both functions lie in the arena's first page. If the protection were saved for each target after
// the page had been made writable for the other, the restore could leave it writable.
TEST(ProtectionTest, TwoTargetsOnOnePageGetTheirProtectionBack) {
  CodeArena arena;
  const auto first = reinterpret_cast<TestFn>(arena.Emit({0x8D, 0x04, 0x09, 0x83, 0xC0, 0x03, 0xC3}));
  arena.Align();
  // Not const, unlike first: the attach writes the trampoline's address into it.
  auto second = reinterpret_cast<TestFn>(arena.Emit({0x8D, 0x04, 0x09, 0x83, 0xC0, 0x03, 0xC3}));
  DetachAtEnd detachFirst(&g_real, &AddThousand);
  DetachAtEnd detachSecond(&second, &AddThousand);
  DWORD previous = 0;
  // Must follow both Emit calls, since the page can no longer be written after it.
  ASSERT_TRUE(VirtualProtect(arena.base(), 4096, PAGE_EXECUTE_READ, &previous));

  g_real = first;
  ASSERT_EQ(DetourTransactionBegin(), NO_ERROR);
  ASSERT_EQ(DetourAttach(reinterpret_cast<PVOID*>(&g_real), reinterpret_cast<PVOID>(AddThousand)), NO_ERROR);
  ASSERT_EQ(DetourAttach(reinterpret_cast<PVOID*>(&second), reinterpret_cast<PVOID>(AddThousand)), NO_ERROR);
  ASSERT_EQ(DetourTransactionCommit(), NO_ERROR);
  EXPECT_EQ(Protection(arena.base()), static_cast<DWORD>(PAGE_EXECUTE_READ));
  EXPECT_EQ(first(2), 1007);

  ASSERT_EQ(DetourTransactionBegin(), NO_ERROR);
  ASSERT_EQ(DetourDetach(reinterpret_cast<PVOID*>(&g_real), reinterpret_cast<PVOID>(AddThousand)), NO_ERROR);
  ASSERT_EQ(DetourDetach(reinterpret_cast<PVOID*>(&second), reinterpret_cast<PVOID>(AddThousand)), NO_ERROR);
  ASSERT_EQ(DetourTransactionCommit(), NO_ERROR);
  EXPECT_EQ(Protection(arena.base()), static_cast<DWORD>(PAGE_EXECUTE_READ));
  EXPECT_EQ(first(2), 7);
  // Passes previous twice because VirtualProtect fails without a place for the old protection; the
  // new value is passed by copy, so the overlap does no harm.
  VirtualProtect(arena.base(), 4096, previous, &previous);
}

TEST(ErrorNameTest, EveryCodeTheLayerReturnsHasAName) {
  // Relies on "unknown error" being the text for a code without a name. If that text changes, it
  // must change here too, or the loop passes whatever comes back.
  for (LONG code : {ERROR_INVALID_OPERATION, ERROR_INVALID_PARAMETER, ERROR_INVALID_BLOCK,
                    ERROR_NOT_ENOUGH_MEMORY, ERROR_INVALID_HANDLE, ERROR_NOT_FOUND})
    EXPECT_STRNE(DetourErrorName(code), "unknown error") << code;
  EXPECT_STREQ(DetourErrorName(ERROR_INVALID_BLOCK), "ERROR_INVALID_BLOCK");
}

}  // namespace
