// FontHook's decision and substitution, seen from what GDI would receive.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <ostream>

#include "AllocationCounter.h"
#include "FontHookFixture.h"

namespace fonthooktest {
namespace {

// One request and the verdict it must get. When substituted is false, the caller's own record has
// to reach GDI; when true, GDI gets a changed record.
struct DecisionCase {
  const char* name;
  int32_t mode;
  std::wstring face;  // as the caller fills lfFaceName (units after a null are kept)
  // With the right face, -11 and 0 are the heights that lead to a substitution.
  LONG height;
  bool substituted;
};

void PrintTo(const DecisionCase& c, std::ostream* os) { *os << c.name; }

// Twelve characters, so thirteen units with the terminator: the stretch of lfFaceName that decides
// the match.
const std::wstring kDlg = L"MS Shell Dlg";

// The first rows vary the height under the right face, the next ones the face at height -11.
// "Dlg2" starts with the whole standard name but has a space where the terminator belongs, at unit
// 12, so it misses. The last rows give the mode the values 3, -1 and 7, which must act as Normal
// does, for a miss as well as for a match.
const DecisionCase kDecisionCases[] = {
    {"Minus11", Normal, kDlg, -11, true},
    {"Zero", Normal, kDlg, 0, true},
    {"Minus12", Normal, kDlg, -12, false},
    {"Plus8", Normal, kDlg, 8, false},
    {"Plus11", Normal, kDlg, 11, false},
    {"Minus1", Normal, kDlg, -1, false},
    {"LowerCase", Normal, L"ms shell dlg", -11, false},
    {"LeadingSpace", Normal, L" MS Shell Dlg", -11, false},
    {"TrailingSpace", Normal, L"MS Shell Dlg ", -11, false},
    {"Dlg2", Normal, L"MS Shell Dlg 2", -11, false},
    {"Shorter", Normal, L"MS Shell Dl", -11, false},
    {"Arial", Normal, L"Arial", -11, false},
    {"EmptyFace", Normal, L"", 0, false},
    // Only 13 units are compared: what follows the terminator does not count.
    {"BytesAfterTerminator", Normal, std::wstring(L"MS Shell Dlg\0XYZ", 16), -11, true},
    {"Mode3LikeNormal", 3, kDlg, -11, true},
    {"ModeMinus1LikeNormal", -1, kDlg, 0, true},
    {"Mode7LikeNormal", 7, kDlg, -11, true},
    {"Mode7OtherHeight", 7, kDlg, -13, false},
};

class FontHookDecision : public FontHookFixture, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(FontHookDecision, SubstitutesOnlyTheStandardDialogFont) {
  const DecisionCase& c = GetParam();
  FontSettings.mode = c.mode;
  const LOGFONTW request = Request(c.face, c.height);
  EXPECT_EQ(Call(request), g_gdiResult);
  if (!c.substituted) {
    EXPECT_TRUE(PassedOn(request)) << "GDI must receive the caller's own record";
    // The checks below are for a substituted record; a request passed on has no replaced fields to
    // look at.
    return;
  }
  ASSERT_FALSE(PassedOn(request));
  // The test sets no active font of its own: -21, 11, 600 and Tahoma are what the fixture left
  // active.
  EXPECT_EQ(g_gdi.record.lfHeight, -21);
  EXPECT_EQ(g_gdi.record.lfWidth, 11);
  EXPECT_EQ(g_gdi.record.lfWeight, 600);
  EXPECT_EQ(std::wstring(g_gdi.record.lfFaceName), L"Tahoma");
}

// The row's name becomes the end of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Requests, FontHookDecision, ::testing::ValuesIn(kDecisionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The face is compared in pieces of several units: a change of either byte of
// any one of the 13 units must still pass the request on.
TEST_F(FontHookFixture, ADifferenceInAnyByteOfTheThirteenUnitsPassesOn) {
  // Units 0 to 11 are the letters and spaces, unit 12 is the terminator.
  for (int unit = 0; unit < 13; ++unit)
    for (WCHAR flip : {WCHAR(0x0001), WCHAR(0x0100), WCHAR(0x8000)}) {
      // Clears what the previous round recorded, so that the verdict below rests on this call
      // alone.
      g_gdi = GdiCall{};
      LOGFONTW request = Request(kDlg, -11);
      // XOR with a value other than zero always changes the unit: 0x0001 touches the low byte,
      // 0x0100 and 0x8000 the high one. At unit 12 the terminator 0 becomes 1, 0x0100 or 0x8000,
      // so the name no longer ends there.
      request.lfFaceName[unit] ^= flip;
      Call(request);
      EXPECT_TRUE(PassedOn(request)) << "unit " << unit << " changed by " << std::hex << unsigned(flip);
    }
  // And the 13 units untouched, with every later unit set, still match.
  g_gdi = GdiCall{};
  LOGFONTW request = Request(kDlg, 0);
  // Unit 12 keeps its null, so the name still ends where it should. No null follows it in the
  // field, which a comparison reading too far would notice.
  for (int unit = 13; unit < LF_FACESIZE; ++unit) request.lfFaceName[unit] = WCHAR(0xFFFF);
  Call(request);
  EXPECT_FALSE(PassedOn(request));
}

TEST_F(FontHookFixture, SubstitutionKeepsEveryOtherFieldOfTheRequest) {
  const LOGFONTW request = Request(kDlg, -11);
  Call(request);
  // A reference to the recorded record, valid for these checks as no further call is made.
  const LOGFONTW& got = g_gdi.record;
  EXPECT_EQ(got.lfEscapement, request.lfEscapement);
  EXPECT_EQ(got.lfOrientation, request.lfOrientation);
  EXPECT_EQ(got.lfItalic, request.lfItalic);
  EXPECT_EQ(got.lfUnderline, request.lfUnderline);
  EXPECT_EQ(got.lfStrikeOut, request.lfStrikeOut);
  EXPECT_EQ(got.lfCharSet, request.lfCharSet);
  EXPECT_EQ(got.lfOutPrecision, request.lfOutPrecision);
  EXPECT_EQ(got.lfClipPrecision, request.lfClipPrecision);
  EXPECT_EQ(got.lfQuality, request.lfQuality);
  EXPECT_EQ(got.lfPitchAndFamily, request.lfPitchAndFamily);
  // The active weight replaces the request's 700.
  EXPECT_EQ(got.lfWeight, 600);
  // Byte for byte: the request with the four active fields, nothing else.
  LOGFONTW expected = request;
  expected.lfHeight = -21;
  expected.lfWidth = 11;
  expected.lfWeight = 600;
  // The whole field is cleared first because wcscpy writes just seven units here, and memcmp below
  // also looks at the 25 after them.
  std::memset(expected.lfFaceName, 0, sizeof expected.lfFaceName);
  std::wcscpy(expected.lfFaceName, L"Tahoma");
  // Comparing raw bytes works because LOGFONTW has no padding: five LONGs, eight BYTEs and 32
  // WCHARs make 20 + 8 + 64 = 92 bytes.
  EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0);
}

TEST_F(FontHookFixture, ActiveZerosAreUsedAsTheyStand) {
  // After "Reset Font Size": GDI's defaults, still substituted.
  SetActiveFont(FontSpec{0, 0, 0, "Tahoma"});
  const LOGFONTW request = Request(kDlg, -11);
  Call(request);
  ASSERT_FALSE(PassedOn(request));
  EXPECT_EQ(g_gdi.record.lfHeight, 0);
  EXPECT_EQ(g_gdi.record.lfWidth, 0);
  EXPECT_EQ(g_gdi.record.lfWeight, 0);
  // The italic flag is the request's: the zeros of the active font reach height, width and weight,
  // not the fields beside them.
  EXPECT_EQ(g_gdi.record.lfItalic, 1);
  EXPECT_EQ(std::wstring(g_gdi.record.lfFaceName), L"Tahoma");
}

// An active face as the settings hold it, in narrow characters, and the wide text that must arrive
// in GDI's record.
struct FaceCase {
  const char* name;
  std::string activeFace;
  std::wstring expected;  // the units before the terminator
};

void PrintTo(const FaceCase& c, std::ostream* os) { *os << c.name; }

class FontHookFace : public FontHookFixture, public ::testing::WithParamInterface<FaceCase> {};

TEST_P(FontHookFace, EndsWithinTheFieldAndIsZeroFilled) {
  const FaceCase& c = GetParam();
  SetActiveFont(FontSpec{-15, 0, 0, c.activeFace});
  // The caller's face field carries leftovers after its terminator: none of
  // them may survive into GDI's record.
  LOGFONTW request = Request(kDlg, 0);
  // Starts at 13 so that the name and its terminator stay whole; the request would not match
  // otherwise, and no face would be written.
  for (int i = 13; i < LF_FACESIZE; ++i) request.lfFaceName[i] = WCHAR(0xABCD);
  Call(request);
  ASSERT_FALSE(PassedOn(request));
  const WCHAR* face = g_gdi.record.lfFaceName;
  // Reads a set number of units instead of looking for a terminator, so a missing one cannot send
  // the read past the field. The loop below then checks the terminator and the rest: unit 31 alone
  // for a face of 31 letters, all 32 units for the empty one.
  EXPECT_EQ(std::wstring(face, c.expected.size()), c.expected);
  for (size_t i = c.expected.size(); i < LF_FACESIZE; ++i) EXPECT_EQ(face[i], 0) << "unit " << i;
}

// LF_FACESIZE is 32, which leaves room for 31 units and a terminator. Lengths 31, 32 and 40 stand
// at that limit, one past it and well past it.
const FaceCase kFaceCases[] = {
    {"Empty", "", L""},
    {"Short", "Arial", L"Arial"},
    {"Units31", std::string(31, 'Q'), std::wstring(31, L'Q')},
    {"Units32CutTo31", std::string(32, 'R'), std::wstring(31, L'R')},
    {"Units40CutTo31", std::string(40, 'S'), std::wstring(31, L'S')},
};

INSTANTIATE_TEST_SUITE_P(ActiveFaces, FontHookFace, ::testing::ValuesIn(kFaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FontHookFixture, NullRecordGoesStraightToGdi) {
  g_gdiResult = nullptr;
  g_gdiLastError = ERROR_INVALID_PARAMETER;
  // Clears the thread's error, so that the code read afterwards must have been set during the
  // call.
  SetLastError(0);
  EXPECT_EQ(FontHook(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(g_gdi.count, 1);
  EXPECT_EQ(g_gdi.pointer, nullptr);
}

TEST_F(FontHookFixture, GdiFailureComesBackWithItsLastError) {
  g_gdiResult = nullptr;
  g_gdiLastError = ERROR_NOT_ENOUGH_MEMORY;
  // Height -11 takes the substituting road and -12 the passing one; the failure must come through
  // on both.
  for (LONG height : {-11L, -12L}) {
    g_gdi = GdiCall{};
    SetLastError(0);
    EXPECT_EQ(Call(Request(kDlg, height)), nullptr) << height;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)) << height;
  }
}

TEST_F(FontHookFixture, AllocatesNothingOnEitherRoad) {
  // Both requests are built before counting starts, since turning a literal into a std::wstring
  // may allocate.
  const LOGFONTW passed = Request(L"Arial", -11);
  const LOGFONTW matched = Request(kDlg, -11);
  g_allocations = 0;
  g_countAllocations = true;
  for (int i = 0; i < 100; ++i) {
    FontHook(&passed);
    FontHook(&matched);
  }
  // Counting stops before the expectation, because the test framework may allocate on its own
  // account.
  g_countAllocations = false;
  EXPECT_EQ(g_allocations.load(), 0);
}

TEST_F(FontHookFixture, ReadsTheActiveFontAtEachCall) {
  // One unchanged request serves both calls, so a different result can only come from the active
  // font.
  const LOGFONTW request = Request(kDlg, -11);
  Call(request);
  EXPECT_EQ(std::wstring(g_gdi.record.lfFaceName), L"Tahoma");
  SetActiveFont(FontSpec{-30, 14, 700, "Courier New"});
  g_gdi = GdiCall{};
  Call(request);
  EXPECT_EQ(g_gdi.record.lfHeight, -30);
  EXPECT_EQ(g_gdi.record.lfWidth, 14);
  EXPECT_EQ(g_gdi.record.lfWeight, 700);
  EXPECT_EQ(std::wstring(g_gdi.record.lfFaceName), L"Courier New");
}

}  // namespace
}  // namespace fonthooktest
