// Reading whole numbers from a real edit control, as the settings window's
// number fields are.
#include <gtest/gtest.h>

#include <string>

#include "ui/NumberField.h"

namespace {

constexpr int kFieldId = 1020;
constexpr int32_t kUntouched = 424242;

// A hidden window with one edit control styled like a number field.
class NumberFieldFixture {
 public:
  NumberFieldFixture() {
    parent_ = CreateWindowExA(0, "STATIC", "fields", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    field_ = CreateWindowExA(0, "EDIT", "", 0x50810080, 10, 10, 100, 20, parent_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFieldId)), nullptr, nullptr);
  }
  ~NumberFieldFixture() { DestroyWindow(parent_); }

  void Type(const std::string& text) { SetWindowTextA(field_, text.c_str()); }
  HWND parent() const { return parent_; }
  HWND field() const { return field_; }

 private:
  HWND parent_ = nullptr;
  HWND field_ = nullptr;
};

struct Case {
  const char* name;
  std::string text;
  bool read;
  int32_t value;  // when read
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ReadWholeNumberTest : public ::testing::TestWithParam<Case> {};

TEST_P(ReadWholeNumberTest, GivesTheValueOrLeavesTheOutputAlone) {
  const Case& c = GetParam();
  NumberFieldFixture fixture;
  ASSERT_NE(fixture.field(), nullptr);
  fixture.Type(c.text);
  ASSERT_EQ(ReadControlText(fixture.parent(), kFieldId), c.text) << "the control did not keep the text";

  int32_t value = kUntouched;
  EXPECT_EQ(ReadWholeNumber(fixture.parent(), kFieldId, value), c.read);
  EXPECT_EQ(value, c.read ? c.value : kUntouched);
}

const std::string kManyDigits(30000, '7');

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadWholeNumberTest,
    ::testing::Values(
        Case{"Plain", "12", true, 12}, Case{"Negative", "-11", true, -11}, Case{"PlusSign", "+7", true, 7},
        Case{"LeadingZeros", "0012", true, 12}, Case{"MinusZero", "-0", true, 0}, Case{"Zeros", "000", true, 0},
        Case{"Largest", "2147483647", true, 2147483647}, Case{"LargestWithPlus", "+2147483647", true, 2147483647},
        Case{"Smallest", "-2147483648", true, INT32_MIN},
        Case{"ManyLeadingZeros", std::string(40, '0') + "42", true, 42},
        Case{"SmallestAfterZeros", std::string(1, '-') + std::string(30, '0') + "2147483648", true, INT32_MIN},
        Case{"OnePastLargest", "2147483648", false, 0}, Case{"OnePastLargestWithPlus", "+2147483648", false, 0},
        Case{"OnePastSmallest", "-2147483649", false, 0}, Case{"TwentyDigits", "12345678901234567890", false, 0},
        Case{"TwentyDigitsNegative", "-98765432109876543210", false, 0},
        Case{"ElevenDigitsAfterZeros", "00" + std::string(11, '1'), false, 0},
        Case{"PageOfDigits", kManyDigits, false, 0}, Case{"PageOfDigitsThenLetter", kManyDigits + "x", false, 0},
        Case{"Empty", "", false, 0}, Case{"PlusAlone", "+", false, 0}, Case{"MinusAlone", "-", false, 0},
        Case{"SpaceBefore", " 1", false, 0}, Case{"SpaceAfter", "1 ", false, 0}, Case{"SpaceInside", "1 2", false, 0},
        Case{"Decimal", "1.5", false, 0}, Case{"Exponent", "1e3", false, 0}, Case{"Hexadecimal", "0x10", false, 0},
        Case{"TrailingLetters", "12ab", false, 0}, Case{"TwoSigns", "+-1", false, 0}, Case{"SignAfter", "1-", false, 0},
        Case{"ZerosThenLetter", "00a", false, 0}, Case{"DigitGrouping", "1,000", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadControlTextTest, MissingControlReadsAsEmptyAndAsNoNumber) {
  NumberFieldFixture fixture;
  EXPECT_EQ(ReadControlText(fixture.parent(), 4711), "");
  int32_t value = kUntouched;
  EXPECT_FALSE(ReadWholeNumber(fixture.parent(), 4711, value));
  EXPECT_EQ(value, kUntouched);
  EXPECT_FALSE(ReadWholeNumber(nullptr, kFieldId, value));
  EXPECT_EQ(value, kUntouched);
}

TEST(ReadControlTextTest, ReadsTheWholeTextOfAnyControl) {
  NumberFieldFixture fixture;
  const std::string face = "A face name of some length, with spaces";
  fixture.Type(face);
  EXPECT_EQ(ReadControlText(fixture.parent(), kFieldId), face);
  fixture.Type("");
  EXPECT_EQ(ReadControlText(fixture.parent(), kFieldId), "");
}

}  // namespace
