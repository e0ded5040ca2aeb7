// Widening a narrow face name: ASCII one to one, other bytes through the
// process's ANSI code page, nothing trimmed, folded or cut.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "settings/WidenFaceName.h"

namespace {

// name becomes the suffix of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct WidenCase {
  const char* name;
  std::string narrow;
  std::wstring wide;
};
// GoogleTest finds this by argument-dependent lookup and shows the case's name on failure instead
// of its raw bytes.
void PrintTo(const WidenCase& c, std::ostream* os) { *os << c.name; }

class WidenFaceNameTest : public ::testing::TestWithParam<WidenCase> {};

TEST_P(WidenFaceNameTest, GivesTheUnits) { EXPECT_EQ(WidenFaceName(GetParam().narrow), GetParam().wide); }

// The embedded-null strings need their explicit length of 3, or they would end at "A". Forty
// letters exceed the 32 units of a LOGFONT face name.
INSTANTIATE_TEST_SUITE_P(
    Faces, WidenFaceNameTest,
    ::testing::Values(WidenCase{"Empty", "", L""}, WidenCase{"Ascii", "MS Shell Dlg", L"MS Shell Dlg"},
                      WidenCase{"CaseAndSpacesKept", " tAhOmA ", L" tAhOmA "},
                      WidenCase{"EmbeddedNullKept", std::string("A\0B", 3), std::wstring(L"A\0B", 3)},
                      WidenCase{"AllAsciiBytes",
                                [] {
                                  std::string s;
                                  // Covers 1 to 0x7F, 127 bytes; zero has its own case above.
                                  for (int b = 1; b < 0x80; ++b) s.push_back(char(b));
                                  return s;
                                }(),
                                [] {
                                  std::wstring s;
                                  for (int b = 1; b < 0x80; ++b) s.push_back(wchar_t(b));
                                  return s;
                                }()},
                      WidenCase{"LongerThanTheFaceField", std::string(40, 'w'), std::wstring(40, L'w')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WidenFaceNameHighBytesTest, GoThroughTheAnsiCodePage) {
  const std::string narrow = "Caf\xe9 \xc4";
  wchar_t expected[16] = {};
  // The expected text comes from the system's own conversion, so the test holds under whatever
  // ANSI code page is set. Passing the length keeps a terminator out of the count.
  const int units = MultiByteToWideChar(CP_ACP, 0, narrow.data(), int(narrow.size()), expected, 16);
  ASSERT_GT(units, 0);
  EXPECT_EQ(WidenFaceName(narrow), std::wstring(expected, size_t(units)));
  // Checks the ASCII part against a fixed value, independent of that conversion.
  EXPECT_EQ(WidenFaceName(narrow).substr(0, 3), L"Caf");
}

}  // namespace
