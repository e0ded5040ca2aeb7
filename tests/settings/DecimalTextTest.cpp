// Integers as the settings file and the error boxes write them: the same text
// as "%i" of the C library, at both ends of the range and at every carry.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "settings/DecimalText.h"

namespace {

std::string PrintfText(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%i", static_cast<int>(value));
  return text;
}

TEST(DecimalTextTest, WritesWhatPercentIWrites) {
  const int32_t values[] = {0,          1,          -1,         9,         10,        -10,      99,
                            100,        -21,        400,        700,       1215752191, 999999999,
                            1000000000, -999999999, -1000000000, INT32_MAX, INT32_MIN, INT32_MIN + 1};
  for (const int32_t value : values) {
    const std::string expected = PrintfText(value);
    EXPECT_EQ(DecimalText<char>(value), expected) << value;
    EXPECT_EQ(DecimalText<wchar_t>(value), std::wstring(expected.begin(), expected.end())) << value;
  }
}

}  // namespace
