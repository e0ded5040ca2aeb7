// The key modes with real F12 presses (SendInput): the hook asks
// GetAsyncKeyState(VK_F12) for every request in Allowlist and Blocklist, and
// never in the other modes.
#include <gtest/gtest.h>

#include <ostream>

#include "FontHookFixture.h"
#include "KeyInput.h"

namespace fonthooktest {
namespace {

bool F12Pending() { return testsupport::TakePressReport(VK_F12); }

// Every case here depends on F12's press report and most press it.
class FontHookKeyFixture : public FontHookFixture {
 protected:
  const testsupport::PendingPressCleared f12_{VK_F12};
};

struct KeyCase {
  const char* name;
  int32_t mode;
  bool pressF12;
  const wchar_t* face;
  LONG height;
  bool substituted;
  bool queriesKey;  // the hook consumed the press report
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

const KeyCase kKeyCases[] = {
    {"AllowlistNoPress", Allowlist, false, L"MS Shell Dlg", -11, false, true},
    {"AllowlistPress", Allowlist, true, L"MS Shell Dlg", -11, true, true},
    {"AllowlistPressHeight0", Allowlist, true, L"MS Shell Dlg", 0, true, true},
    {"AllowlistPressOtherFace", Allowlist, true, L"Arial", -11, false, true},
    {"AllowlistPressOtherHeight", Allowlist, true, L"MS Shell Dlg", -12, false, true},
    {"BlocklistNoPress", Blocklist, false, L"MS Shell Dlg", -11, true, true},
    {"BlocklistNoPressOtherFace", Blocklist, false, L"Arial", -11, false, true},
    {"BlocklistPress", Blocklist, true, L"MS Shell Dlg", -11, false, true},
    {"BlocklistPressOtherFace", Blocklist, true, L"Arial", 0, false, true},
    {"NormalPress", Normal, true, L"MS Shell Dlg", -11, true, false},
    {"NormalPressOtherFace", Normal, true, L"Arial", -11, false, false},
    {"Mode3Press", 3, true, L"MS Shell Dlg", 0, true, false},
    {"ModeMinus1Press", -1, true, L"MS Shell Dlg", -11, true, false},
};

class FontHookKeyMode : public FontHookKeyFixture, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(FontHookKeyMode, F12BitZeroDecides) {
  const KeyCase& c = GetParam();
  FontSettings.mode = c.mode;
  if (c.pressF12) {
    ASSERT_TRUE(testsupport::PressAndRelease(VK_F12));
  }
  const LOGFONTW request = Request(c.face, c.height);
  Call(request);
  EXPECT_EQ(!PassedOn(request), c.substituted);
  if (c.substituted) {
    EXPECT_EQ(std::wstring(g_gdi.record.lfFaceName), L"Tahoma");
  }
  if (c.pressF12) {
    EXPECT_EQ(F12Pending(), !c.queriesKey) << "whether the hook asked for F12";
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, FontHookKeyMode, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FontHookKeyFixture, AllowlistOnePressServesOneRequest) {
  FontSettings.mode = Allowlist;
  ASSERT_TRUE(testsupport::PressAndRelease(VK_F12));
  const LOGFONTW request = Request(L"MS Shell Dlg", -11);
  Call(request);
  EXPECT_FALSE(PassedOn(request));
  g_gdi = GdiCall{};
  Call(request);
  EXPECT_TRUE(PassedOn(request)) << "the press was already reported to the first request";
}

TEST_F(FontHookKeyFixture, F12HeldDownWithoutANewPressDoesNotCount) {
  // Bit 15 (down now) is not bit 0: after the press has been reported once,
  // holding the key does not make the Allowlist substitute. (The fixture lets
  // the key up again however the test ends: held, it would meet the next.)
  FontSettings.mode = Allowlist;
  INPUT down = {};
  down.type = INPUT_KEYBOARD;
  down.ki.wVk = VK_F12;
  ASSERT_EQ(SendInput(1, &down, sizeof(INPUT)), 1u);
  F12Pending();
  ASSERT_NE(GetAsyncKeyState(VK_F12) & 0x8000, 0);
  const LOGFONTW request = Request(L"MS Shell Dlg", -11);
  Call(request);
  EXPECT_TRUE(PassedOn(request));
}

}  // namespace
}  // namespace fonthooktest
