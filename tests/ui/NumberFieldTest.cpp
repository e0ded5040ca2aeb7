// Reading whole numbers from a real edit control, as the settings window's
// number fields are.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "ui/NumberField.h"

namespace {

// Checks how the text of an edit control is read as a 32-bit whole number, and that a refused text
// leaves the caller's variable alone. Tables of texts go through a real control made by
// NumberFieldFixture: Type sets the text, then ReadWholeNumber reads it back by the parent window
// and control id. A much larger set of generated texts skips the window and goes straight to
// ParseWholeNumber, whose answers are compared with ReferenceRead, a separate statement of the
// same rule. The last tests cover a missing control and plain text.
constexpr int kFieldId = 1020;
// Put into the output before a read. No text in these tests reads as this number, so finding it
// afterwards proves that nothing was written.
constexpr int32_t kUntouched = 424242;

// A hidden window with one edit control styled like a number field.
class NumberFieldFixture {
 public:
  // STATIC and EDIT are window classes of the system, so nothing has to be registered first. For a
  // child window the menu argument carries the control id, by which the readers find the field.
  NumberFieldFixture() {
    parent_ = CreateWindowExA(0, "STATIC", "fields", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    field_ = CreateWindowExA(0, "EDIT", "", 0x50810080, 10, 10, 100, 20, parent_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFieldId)), nullptr, nullptr);
  }
  // Destroying the parent destroys the edit control with it.
  ~NumberFieldFixture() { DestroyWindow(parent_); }

  void Type(const std::string& text) { SetWindowTextA(field_, text.c_str()); }
  HWND parent() const { return parent_; }
  HWND field() const { return field_; }

 private:
  HWND parent_ = nullptr;
  HWND field_ = nullptr;
};

// Where read is false, value is not compared with anything; the 0 in those rows is only a filler.
struct Case {
  const char* name;
  std::string text;
  bool read;
  int32_t value;  // when read
};

// GoogleTest calls this to print a parameter, so a failure shows the case's name instead of up to
// 30,000 characters of text.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ReadWholeNumberTest : public ::testing::TestWithParam<Case> {};

TEST_P(ReadWholeNumberTest, GivesTheValueOrLeavesTheOutputAlone) {
  const Case& c = GetParam();
  NumberFieldFixture fixture;
  ASSERT_NE(fixture.field(), nullptr);
  fixture.Type(c.text);
  // Makes sure that the control returns the same bytes before the number is judged. Otherwise a
  // text that the control had altered or cut could pass or fail for the wrong reason.
  ASSERT_EQ(ReadControlText(fixture.parent(), kFieldId), c.text) << "the control did not keep the text";

  int32_t value = kUntouched;
  EXPECT_EQ(ReadWholeNumber(fixture.parent(), kFieldId, value), c.read);
  EXPECT_EQ(value, c.read ? c.value : kUntouched);
}

const std::string kManyDigits(30000, '7');
const std::string kZeros(40, '0');
// A paste of 20,000 characters: zeros, then what follows them.
std::string PasteOfZerosThen(const std::string& tail) { return std::string(20000 - tail.size(), '0') + tail; }

// The range reaches one further below zero than above it: 2147483648 is refused plain or with a
// plus but read with a minus. Leading zeros do not count towards the length, so 20,000 characters
// can still read as 42. The names become parts of test names, so they must be unique and hold only
// letters and digits.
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
        Case{"ZerosThenLetter", "00a", false, 0}, Case{"DigitGrouping", "1,000", false, 0},
        // A sign is allowed first and only first, however many zeros come before it.
        Case{"ZeroThenMinus", "0-5", false, 0}, Case{"ZerosThenPlus", "00+7", false, 0},
        Case{"ZerosThenMinusZero", "000-0", false, 0}, Case{"ZeroThenSmallest", "0-2147483648", false, 0},
        Case{"FortyZerosThenMinus", kZeros + "-1", false, 0}, Case{"MinusAfterDigits", "12-", false, 0},
        Case{"PlusInside", "1+2", false, 0}, Case{"TwoMinus", "--1", false, 0}, Case{"TwoPlus", "++1", false, 0},
        Case{"MinusPlus", "-+1", false, 0}, Case{"SignAfterSignedZeros", "-00-1", false, 0},
        Case{"SignedZerosThenMinus", "+000-", false, 0},
        Case{"MinusZerosSeven", "-0007", true, -7}, Case{"PlusZero", "+0", true, 0},
        Case{"PlusZerosSmallest", "+" + kZeros + "2147483648", false, 0},
        // Only the ASCII digits 0 to 9: not superscripts, fractions or
        // full-width digits in any code page.
        Case{"SuperscriptTwo", "1\xb2", false, 0}, Case{"FullWidthDigit", "\xef\xbc\x91", false, 0},
        Case{"ArabicIndicDigit", "\xd9\xa1", false, 0}, Case{"ByteAfterNine", "1:", false, 0},
        Case{"ByteBeforeZero", "/1", false, 0}, Case{"HighByte", "\xb0", false, 0},
        Case{"PasteOfZerosThenValue", PasteOfZerosThen("42"), true, 42},
        Case{"PasteOfZerosThenSmallest", "-" + PasteOfZerosThen("2147483648").substr(1), true, INT32_MIN},
        Case{"PasteOfZerosThenSign", PasteOfZerosThen("-5"), false, 0},
        Case{"PasteOfZerosThenTooLarge", PasteOfZerosThen("2147483648"), false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The range edges behind 1 to 40 leading zeros, with and without a sign.
struct RangeEdge {
  // Sign and digits are kept apart so that the zeros can go between them or in front of both.
  std::string sign, digits;
  bool read;
  int32_t value;
};

TEST(ReadWholeNumberZerosTest, LeadingZerosKeepTheRangeEdges) {
  const RangeEdge edges[] = {
      {"", "2147483647", true, INT32_MAX},      {"+", "2147483647", true, INT32_MAX},
      {"", "2147483648", false, 0},             {"+", "2147483648", false, 0},
      {"-", "2147483648", true, INT32_MIN},     {"-", "2147483649", false, 0},
      {"", "0", true, 0},                       {"-", "0", true, 0},
      {"", "9999999999", false, 0},             {"-", "1", true, -1},
  };
  NumberFieldFixture fixture;
  for (int zeros = 1; zeros <= 40; ++zeros) {
    for (const RangeEdge& edge : edges) {
      // With one zero, the edge "-" and "2147483648" gives "-02147483648", which reads as
      // INT32_MIN. The misplaced form below is "0-2147483648", which must be refused. An edge
      // without a sign gets a minus there, as it would otherwise still be a valid number.
      const std::string text = edge.sign + std::string(zeros, '0') + edge.digits;
      fixture.Type(text);
      int32_t value = kUntouched;
      EXPECT_EQ(ReadWholeNumber(fixture.parent(), kFieldId, value), edge.read) << text;
      EXPECT_EQ(value, edge.read ? edge.value : kUntouched) << text;
      // The same zeros after a sign that is not first.
      const std::string misplaced = std::string(zeros, '0') + (edge.sign.empty() ? "-" : edge.sign) + edge.digits;
      fixture.Type(misplaced);
      // The read above may have stored a number, so the marker has to be set again.
      value = kUntouched;
      EXPECT_FALSE(ReadWholeNumber(fixture.parent(), kFieldId, value)) << misplaced;
      EXPECT_EQ(value, kUntouched) << misplaced;
    }
  }
}

// The language's pattern with std::regex, and the value by exact arithmetic:
// what every text must read as.
bool ReferenceRead(const std::string& text, int32_t& value) {
  // Static, so that the pattern is compiled once and not for each of the many texts.
  static const std::regex pattern("^[+-]?\\d+$", std::regex::ECMAScript);
  if (!std::regex_match(text, pattern)) return false;
  // The match guarantees at least one digit, so text[0] exists and the zero-skipping loop always
  // leaves one digit: "-000" becomes "0".
  const bool negative = text[0] == '-';
  size_t first = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  while (first + 1 < text.size() && text[first] == '0') ++first;
  const std::string digits = text.substr(first);
  const std::string limit = negative ? "2147483648" : "2147483647";
  // Without leading zeros, the longer number is the larger one, and numbers of equal length order
  // as their strings do. This check also leaves at most ten digits, which std::stoll can hold.
  if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit)) return false;
  // The minus is applied in the wider type: 2147483648 does not fit int32_t, but -2147483648 does.
  value = static_cast<int32_t>(negative ? -std::stoll(digits) : std::stoll(digits));
  return true;
}

// Every text of up to five characters over signs, digits, a letter, a space
// and a byte above 0x7F, plus random longer ones built around the range edges.
TEST(ParseWholeNumberTest, AgreesWithThePatternOnEveryShortText) {
  const std::string alphabet = "+-0129a \xb2";
  std::vector<std::string> texts = {""};
  // Each round appends every character to the texts of the round before, which lie from start up
  // to end. The first round extends only the empty text. Nine characters give 9 + 81 + 729 + 6561
  // + 59049 texts, 66430 with the empty one.
  for (size_t start = 0, length = 1; length <= 5; ++length) {
    const size_t end = texts.size();
    for (size_t i = start; i < end; ++i)
      for (char c : alphabet) texts.push_back(texts[i] + c);
    start = end;
  }
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 random(20261222);
  const std::string pieces[] = {"0", "00000", "2147483647", "2147483648", "2147483649", "-", "+", "9", "1"};
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    // n counts down to 0 inclusive, so a text has one to five pieces, for example "-", "00000" and
    // "2147483648".
    for (int n = random() % 5; n >= 0; --n) text += pieces[random() % std::size(pieces)];
    texts.push_back(text);
  }
  int disagreements = 0;
  for (const std::string& text : texts) {
    int32_t expected = kUntouched, got = kUntouched;
    const bool expectedRead = ReferenceRead(text, expected);
    const bool read = ParseWholeNumber(text, got);
    // The outputs are compared for refused texts too: both must still hold the marker.
    if (read != expectedRead || got != expected) {
      // Only the first ten are printed; the count goes on for the final check.
      if (++disagreements <= 10) ADD_FAILURE() << "\"" << text << "\": " << read << " " << got;
    }
  }
  EXPECT_EQ(disagreements, 0) << "of " << texts.size() << " texts";
}

TEST(ReadControlTextTest, MissingControlReadsAsEmptyAndAsNoNumber) {
  NumberFieldFixture fixture;
  // The fixture's one control has another id, so this one does not exist.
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
  // Emptying the field shows that the read returns the current text and nothing left from the
  // longer one.
  fixture.Type("");
  EXPECT_EQ(ReadControlText(fixture.parent(), kFieldId), "");
}

}  // namespace
