// Sizes converted between 96 DPI and another scale: rounded as MulDiv rounds,
// and clamped to what a LONG holds where MulDiv would give -1.
#include <gtest/gtest.h>

#include <cstdint>

#include "settings/DisplayScale.h"

namespace {

struct Conversion {
  int32_t value;
  int dpi;
  int32_t toDpi;    // ScaleToDpi
  int32_t fromDpi;  // ScaleFromDpi
};

constexpr int32_t kMax = INT32_MAX, kMin = INT32_MIN;
const Conversion kConversions[] = {
    {0, 144, 0, 0},
    {-21, 144, -32, -14},
    {11, 144, 17, 7},
    {-40, 144, -60, -27},
    // Halves away from zero, either way.
    {1, 144, 2, 1},
    {-1, 144, -2, -1},
    {-3, 192, -6, -2},
    {3, 192, 6, 2},
    {kMax, 96, kMax, kMax},
    {kMin, 96, kMin, kMin},
    {kMax, 144, kMax, 1431655765},
    {kMin, 144, kMin, -1431655765},
    {-kMax, 192, kMin, -1073741824},
    // Below 96 the other way round overflows.
    {kMax, 72, 1610612735, kMax},
    {kMin, 48, -1073741824, kMin},
    {1431655765, 144, kMax, 954437177},
    {1431655764, 144, 2147483646, 954437176},
};

TEST(DisplayScale, ConversionsRoundAsMulDivAndClampAtTheLimits) {
  for (const Conversion& c : kConversions) {
    EXPECT_EQ(ScaleToDpi(c.value, c.dpi), c.toDpi) << c.value << " at " << c.dpi;
    EXPECT_EQ(ScaleFromDpi(c.value, c.dpi), c.fromDpi) << c.value << " at " << c.dpi;
  }
}

}  // namespace
