// Trampoline memory: when none can be had in reach of the target, the commit
// says so and changes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CodeArena.h"
#include "HookFixture.h"
#include "OwnProcess.h"

namespace {

constexpr uintptr_t kGranularity = 64 * 1024;

// Reserves every free 64 KB-aligned area in [lowest, highest); returns them.
std::vector<void*> ReserveAllFree(uintptr_t lowest, uintptr_t highest) {
  std::vector<void*> reserved;
  reserved.reserve(65536);  // no allocation while the address space is full
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const auto top = reinterpret_cast<uintptr_t>(info.lpMaximumApplicationAddress);
  if (highest > top) highest = top;
  const auto bottom = reinterpret_cast<uintptr_t>(info.lpMinimumApplicationAddress);
  if (lowest < bottom) lowest = bottom;
  for (uintptr_t at = lowest; at < highest && reserved.size() < reserved.capacity();) {
    MEMORY_BASIC_INFORMATION area;
    if (VirtualQuery(reinterpret_cast<void*>(at), &area, sizeof area) == 0) break;
    const uintptr_t start = reinterpret_cast<uintptr_t>(area.BaseAddress);
    uintptr_t end = start + area.RegionSize;
    if (area.State == MEM_FREE) {
      const uintptr_t from = (start + kGranularity - 1) / kGranularity * kGranularity;
      if (end > highest) end = highest;
      const uintptr_t to = end / kGranularity * kGranularity;
      if (to > from)
        if (void* p = VirtualAlloc(reinterpret_cast<void*>(from), to - from, MEM_RESERVE, PAGE_NOACCESS))
          reserved.push_back(p);
    }
    if (start + area.RegionSize <= at) break;
    at = start + area.RegionSize;
  }
  return reserved;
}

TEST(NearMemoryTest, NoMemoryInReachFailsTheCommitAndChangesNothing) {
  // Trampoline memory, once had, is kept for the rest of the process: a slot
  // free in a region an earlier test made would serve this commit.
  GLINTWORK_RUN_IN_OWN_PROCESS();
  // On x64 far from everything the process has, so only the reserved window
  // could serve; on x86 any address serves, so the whole space is taken.
  CodeArena arena(CodeArena::Placement::Far);
  DetachAtEnd detachAtEnd(&g_real, &AddThousand);
  const auto target =
      reinterpret_cast<TestFn>(arena.Emit({0x8D, 0x04, 0x09, 0x83, 0xC0, 0x03, 0xC3}));
  const std::vector<uint8_t> original = arena.Snapshot();
  const auto at = reinterpret_cast<uintptr_t>(target);
  const uintptr_t reach = uintptr_t{0x7FFFFFFF};
  const uintptr_t lowest = kIsX64 ? (at > reach ? at - reach : 0) : 0;
  const uintptr_t highest = kIsX64 ? at + reach : UINTPTR_MAX;

  g_real = target;
  std::vector<void*> reserved = ReserveAllFree(lowest, highest);
  const LONG refused = AttachAddThousand();
  const TestFn pointerAfter = g_real;
  for (void* p : reserved) VirtualFree(p, 0, MEM_RELEASE);

  EXPECT_FALSE(reserved.empty());
  EXPECT_EQ(refused, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(pointerAfter, target);
  EXPECT_EQ(arena.Snapshot(), original);
  // With the memory back, the same attach goes through.
  EXPECT_EQ(AttachAddThousand(), NO_ERROR);
  EXPECT_EQ(target(2), 1007);
}

TEST(NearMemoryTest, TrampolineGoesWhereARipOperandAtTheEdgeOfReachStaysInReach) {
  if (!kIsX64) GTEST_SKIP() << "no RIP-relative operands on x86";
  // The operand lies just inside rel32 reach below the target: memory above
  // the target, found first, would put it out of reach of the moved copy.
  CodeArena arena(CodeArena::Placement::Far);
  const auto at = reinterpret_cast<uintptr_t>(arena.base());
  const uintptr_t dataPage = at - 0x80000000u;
  auto* data = static_cast<uint8_t*>(VirtualAlloc(reinterpret_cast<void*>(dataPage), kGranularity,
                                                  MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(data, nullptr);
  AtEnd freeData([data] { VirtualFree(data, 0, MEM_RELEASE); });
  DetachAtEnd detachAtEnd(&g_real, &AddThousand);
  std::memset(data, 0x5A, kGranularity);
  const int32_t forty = 40;
  std::memcpy(data + 0x100, &forty, sizeof forty);

  const auto f = reinterpret_cast<TestFn>(arena.Emit({0x8B, 0x05}));  // mov eax,[rip+data]
  arena.EmitRel32(data + 0x100);
  arena.Emit({0x01, 0xC8, 0xC3});  // add eax,ecx; ret
  ASSERT_EQ(f(1), 41);

  g_real = f;
  ASSERT_EQ(AttachAddThousand(), NO_ERROR);
  EXPECT_EQ(g_real(1), 41);
  EXPECT_EQ(f(1), 1041);
  EXPECT_LT(reinterpret_cast<uintptr_t>(g_real), at);
  EXPECT_EQ(DetachAddThousand(), NO_ERROR);
}

}  // namespace
