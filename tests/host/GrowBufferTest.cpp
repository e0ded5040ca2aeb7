// The buffer's allocation rule, its shrinking and its failure path.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FailingHeap.h"
#include "host/GrowBuffer.h"
#include "host/PointerList.h"

namespace {

// One call to resize(); a case plays its steps in order on a single buffer.
struct ResizeStep {
  int32_t newSize;
  bool allowShrink;
};

struct AllocationCase {
  const char* name;
  int32_t granularity;
  std::vector<ResizeStep> steps;
  int32_t allocated;  // after the last step
  int32_t size;
};

void PrintTo(const AllocationCase& c, std::ostream* os) { *os << c.name; }

class AllocationTest : public ::testing::TestWithParam<AllocationCase> {};

// Only the state after the last step is checked, so the earlier steps just set up the starting
// block.
TEST_P(AllocationTest, AllocatesAsTheRuleSays) {
  const AllocationCase& c = GetParam();
  GrowBuffer buffer(c.granularity);
  void* result = nullptr;
  for (const ResizeStep& step : c.steps) result = buffer.resize(step.newSize, step.allowShrink);
  EXPECT_EQ(buffer.allocated, c.allocated);
  EXPECT_EQ(buffer.size, c.size);
  EXPECT_EQ(buffer.data == nullptr, c.allocated == 0);
  // At size 0 the result is null even if the block is kept, as after {8, true} and {0, false},
  // where 4000 bytes stay allocated.
  EXPECT_EQ(result, c.size != 0 ? buffer.data : nullptr);
}

// The expected growth fits the new size plus half of it, with the granularity as the least step:
// 10 + 16 = 26, but 100 + 50 = 150. At granularity 4096 the results also lie 96 below a multiple
// of 4096, as 8096 = 8192 - 96. For shrinking, half of 1499040 is 749520, so 800000 keeps the
// block while 100 gives it up.
INSTANTIATE_TEST_SUITE_P(
    Resizes, AllocationTest,
    ::testing::Values(
        AllocationCase{"First8", 4096, {{8, true}}, 4000, 8},
        AllocationCase{"First16", 4096, {{16, false}}, 4000, 16},
        AllocationCase{"UpTo4000StaysPut", 4096, {{8, true}, {4000, true}}, 4000, 4000},
        AllocationCase{"Past4000", 4096, {{8, true}, {4001, true}}, 8096, 4001},
        AllocationCase{"Past8096", 4096, {{8, true}, {4001, true}, {8097, true}}, 12192, 8097},
        AllocationCase{"First16384", 4096, {{16384, false}}, 24480, 16384},
        AllocationCase{"FirstMillion", 4096, {{1000000, false}}, 1499040, 1000000},
        // Half of ten million exceeds the largest step of 4 MiB.
        AllocationCase{"StepCappedAt4MiB", 4096, {{10000000, false}}, 14192544, 10000000},
        AllocationCase{"SmallGranularity", 16, {{10, false}}, 26, 10},
        AllocationCase{"SmallGranularityHalfStep", 16, {{100, false}}, 150, 100},
        AllocationCase{"NegativeIsZero", 4096, {{8, true}, {-5, false}}, 4000, 0},
        AllocationCase{"ZeroWithShrinkReleases", 4096, {{8, true}, {0, true}}, 0, 0},
        AllocationCase{"ZeroWithoutShrinkKeeps", 4096, {{8, true}, {0, false}}, 4000, 0},
        AllocationCase{"ShrinkWithoutFlagKeeps", 4096, {{1000000, false}, {100, false}}, 1499040, 100},
        // Below half of 1499040: shrinks to what 100 bytes would get.
        AllocationCase{"ShrinkFarBelowHalf", 4096, {{1000000, false}, {100, true}}, 4000, 100},
        AllocationCase{"ShrinkAboveHalfKeeps", 4096, {{1000000, false}, {800000, true}}, 1499040, 800000},
        // 8096 - 4 * 4096 is negative, so the threshold is 1: only 0 shrinks.
        AllocationCase{"SmallBufferShrinksOnlyToZero", 4096, {{4001, true}, {8, true}}, 8096, 8},
        AllocationCase{"SameSizeChangesNothing", 4096, {{1000000, false}, {1000000, true}}, 1499040, 1000000},
        AllocationCase{"EmptyStaysEmpty", 4096, {{0, true}}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GrowBufferTest, GrowingKeepsTheContent) {
  GrowBuffer buffer;
  auto* bytes = static_cast<unsigned char*>(buffer.resize(4000, false));
  ASSERT_NE(bytes, nullptr);
  // Multiplying by 7 runs through all 256 byte values before repeating, so content that moved by a
  // few bytes would show.
  for (int i = 0; i < 4000; ++i) bytes[i] = static_cast<unsigned char>(i * 7);
  bytes = static_cast<unsigned char*>(buffer.resize(1000000, false));
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 4000; ++i) ASSERT_EQ(bytes[i], static_cast<unsigned char>(i * 7)) << i;
}

class GrowBufferFailureTest : public ::testing::Test {
 protected:
  // A buffer of 4000 allocated bytes holding 4000 bytes of a pattern.
  void Fill(GrowBuffer& buffer) {
    // Asking for 8 first gives a block of 4000 bytes, which the second call then fills exactly.
    // One byte more needs a growth, and that is what the failure tests rely on.
    buffer.resize(8, false);
    auto* bytes = static_cast<unsigned char*>(buffer.resize(4000, false));
    ASSERT_EQ(buffer.allocated, 4000);
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 4000; ++i) bytes[i] = static_cast<unsigned char>(i * 13);
  }
  // ASSERT_EQ needs a void function and leaves only this helper, so a calling test goes on after a
  // mismatch.
  void ExpectPattern(const GrowBuffer& buffer, int bytes) {
    const auto* data = static_cast<const unsigned char*>(buffer.data);
    for (int i = 0; i < bytes; ++i) ASSERT_EQ(data[i], static_cast<unsigned char>(i * 13)) << i;
  }
};

TEST_F(GrowBufferFailureTest, FailedGrowthLeavesTheBufferAsItWas) {
  GrowBuffer buffer;
  Fill(buffer);
  void* before = buffer.data;
  // Installed only after Fill, because by default it refuses both heap functions and the buffer
  // could not be set up.
  FailingHeap heap;
  // A failed growth returns the old block and not null, so a caller has to look at the size to
  // notice it.
  EXPECT_EQ(buffer.resize(4001, true), before);
  EXPECT_EQ(heap.reallocateCalls, 1);
  EXPECT_EQ(heap.allocateCalls, 1);
  EXPECT_EQ(buffer.data, before);
  EXPECT_EQ(buffer.allocated, 4000);
  EXPECT_EQ(buffer.size, 4000);
  ExpectPattern(buffer, 4000);
}

// With no earlier block to fall back on, the failure does return null.
TEST_F(GrowBufferFailureTest, FailedFirstAllocationLeavesItEmpty) {
  GrowBuffer buffer;
  FailingHeap heap;
  EXPECT_EQ(buffer.resize(8, true), nullptr);
  EXPECT_EQ(buffer.data, nullptr);
  EXPECT_EQ(buffer.allocated, 0);
  EXPECT_EQ(buffer.size, 0);
}

// Only reallocation is refused here, so the old 4000 bytes must be copied into the new block of
// 12192.
TEST_F(GrowBufferFailureTest, FailedReallocationFallsBackToAFreshBlock) {
  GrowBuffer buffer;
  Fill(buffer);
  FailingHeap heap;
  heap.failAllocate = false;
  void* grown = buffer.resize(8097, false);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(heap.allocateCalls, 1);
  EXPECT_EQ(buffer.data, grown);
  EXPECT_EQ(buffer.allocated, 12192);
  EXPECT_EQ(buffer.size, 8097);
  ExpectPattern(buffer, 4000);
}

// The block goes from 1499040 bytes down to 4000, so copying the old size of 1000000 would write
// far past the new block. Only the 100 bytes that remain in use have to arrive.
TEST_F(GrowBufferFailureTest, FreshBlockOnShrinkCopiesOnlyWhatIsKept) {
  GrowBuffer buffer;
  auto* bytes = static_cast<unsigned char*>(buffer.resize(1000000, false));
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 4000; ++i) bytes[i] = static_cast<unsigned char>(i * 13);
  FailingHeap heap;
  heap.failAllocate = false;
  ASSERT_NE(buffer.resize(100, true), nullptr);
  EXPECT_EQ(buffer.allocated, 4000);
  EXPECT_EQ(buffer.size, 100);
  ExpectPattern(buffer, 100);
}

TEST_F(GrowBufferFailureTest, SizeBeyondAnyBlockFailsWithoutChange) {
  GrowBuffer buffer;
  Fill(buffer);
  void* before = buffer.data;
  // Runs on the real heap functions: INT32_MAX plus any growth step no longer fits in an int32_t,
  // so the request has to fail without touching the buffer.
  EXPECT_EQ(buffer.resize(INT32_MAX, false), before);
  EXPECT_EQ(buffer.allocated, 4000);
  EXPECT_EQ(buffer.size, 4000);
}

TEST_F(GrowBufferFailureTest, PointerListAddsNothingWhenItCannotGrow) {
  PointerList list;
  // As many pointers as fill 4000 bytes exactly, for instance 500 of 8 bytes each.
  std::vector<int> items(4000 / sizeof(void*));
  for (int& item : items) list.add(&item);
  ASSERT_EQ(list.count(), static_cast<int>(items.size()));
  // If the buffer had room left, the next add would need no growth and the failure would not be
  // tested.
  ASSERT_EQ(list.storage().allocated, 4000);

  int extra = 0;
  {
    // The inner scope ends the replacement, so the add after it has the real heap functions again.
    FailingHeap heap;
    list.add(&extra);
  }
  EXPECT_EQ(list.count(), static_cast<int>(items.size()));
  EXPECT_EQ(list.find(&extra), -1);
  EXPECT_EQ(list.at(list.count() - 1), &items.back());
  list.add(&extra);
  // The pointer takes the index right after the old last item, so the failed add left no gap
  // behind.
  EXPECT_EQ(list.find(&extra), static_cast<int>(items.size()));
}

}  // namespace
