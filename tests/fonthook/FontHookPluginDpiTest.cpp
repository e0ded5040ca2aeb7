// The hook through the real DLL at the display scale of the prefix the test
// runs in (96, 120, 144 or 192 DPI): the host's own kind of dialog, made from
// "MS Shell Dlg" 8 pt, grows with "Set Font to #2" and "#3" and gets each
// preset scaled to the screen's DPI; other faces and heights pass untouched.
// Under Wine every thread is per-monitor aware and every monitor at the
// prefix's DPI: the other kinds of thread are played in FontHookDpiTest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "HostDialog.h"
#include "OwnProcess.h"
#include "PluginFonts.h"
#include "SettingsFiles.h"
#include "StandInHost.h"

using testhost::StandInHost;

namespace fonthooktest {
namespace {

int ScreenDpi() {
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

LONG EightPoints(int dpi) { return -MulDiv(8, dpi, 72); }

class FontHookPluginDpi : public ::testing::Test {
 protected:
  void SetUp() override {
    dpi = ScreenDpi();
    // The prefix must be at the scale the run asked for, or the cases below
    // would test 96 DPI again under another name.
    if (const char* asked = std::getenv("GLINTWORK_WINE_DPI")) ASSERT_EQ(dpi, std::atoi(asked));
    testsupport::RemoveSettings();
  }

  void Load() { ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1) << "LoadLibrary error " << host.lastError; }

  int dpi = 96;
  StandInHost host;
};

// The host's dialog as a user sees it: the font it got and how tall its text
// and window come out.
struct DialogLook {
  LOGFONTW font{};
  LONG textHeight = 0;
  LONG windowHeight = 0;
};

bool LookAtHostDialog(HWND owner, DialogLook& look) {
  HWND dialog = testhost::CreateHostDialog(owner);
  if (dialog == nullptr) return false;
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  bool read = font != nullptr && GetObjectW(font, sizeof look.font, &look.font) == sizeof look.font;
  HDC dc = GetDC(dialog);
  HGDIOBJ previous = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  read = read && GetTextMetricsW(dc, &metrics);
  SelectObject(dc, previous);
  ReleaseDC(dialog, dc);
  look.textHeight = metrics.tmHeight;
  RECT frame{};
  GetWindowRect(dialog, &frame);
  look.windowHeight = frame.bottom - frame.top;
  DestroyWindow(dialog);
  return read;
}

// Factory presets 2 and 3 (-21 / 11 and -27 / 14, weight 0, "MS Shell Dlg")
// as a dialog at each DPI gets them: MulDiv(value, dpi, 96).
struct ScaledSize {
  LONG height, width;
};
struct ScaledPresets {
  int dpi;
  ScaledSize preset[2];  // 2, then 3
};
constexpr ScaledPresets kScaledPresets[] = {{96, {{-21, 11}, {-27, 14}}},
                                            {120, {{-26, 14}, {-34, 18}}},
                                            {144, {{-32, 17}, {-41, 21}}},
                                            {192, {{-42, 22}, {-54, 28}}}};

TEST_F(FontHookPluginDpi, TheHostDialogGrowsWithPresetsTwoAndThreeScaledToTheScreen) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const ScaledPresets* expected = nullptr;
  for (const ScaledPresets& p : kScaledPresets)
    if (p.dpi == dpi) expected = &p;
  ASSERT_NE(expected, nullptr) << "no scaled presets for " << dpi << " DPI";

  DialogLook looks[3];  // before the plug-in, after #2, after #3
  ASSERT_TRUE(LookAtHostDialog(host.mainWindow(), looks[0]));
  EXPECT_EQ(looks[0].font.lfHeight, EightPoints(dpi)) << Describe(looks[0].font);
  EXPECT_EQ(std::wstring(looks[0].font.lfFaceName), L"MS Shell Dlg");

  Load();
  const char* const actions[] = {"HFGW_2", "HFGW_3"};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(host.RunCommand(host.CommandIdOf(actions[i])));
    DialogLook& look = looks[i + 1];
    ASSERT_TRUE(LookAtHostDialog(host.mainWindow(), look));
    EXPECT_EQ(look.font.lfHeight, expected->preset[i].height) << actions[i] << ": " << Describe(look.font);
    EXPECT_EQ(look.font.lfWidth, expected->preset[i].width) << actions[i];
    EXPECT_EQ(look.font.lfWeight, 0) << actions[i];
    EXPECT_EQ(std::wstring(look.font.lfFaceName), L"MS Shell Dlg") << actions[i];
    // The text and, as dialog units follow the font, the window grow.
    EXPECT_LT(looks[i].textHeight, look.textHeight) << actions[i];
    EXPECT_LT(looks[i].windowHeight, look.windowHeight) << actions[i];
  }
}

TEST_F(FontHookPluginDpi, AfterResetTheDialogGetsZeroSizes) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  Load();
  ASSERT_TRUE(host.RunCommand(host.CommandIdOf("HFGW_3")));
  ASSERT_TRUE(host.RunCommand(host.CommandIdOf("HFGW_RESET")));
  DialogLook look;
  ASSERT_TRUE(LookAtHostDialog(host.mainWindow(), look));
  EXPECT_EQ(look.font.lfHeight, 0) << Describe(look.font);
  EXPECT_EQ(look.font.lfWidth, 0);
  EXPECT_EQ(look.font.lfWeight, 0);
}

// Requests at the screen's DPI, made through gdi32 by name.
struct DpiRequest {
  const char* name;
  const wchar_t* face;
  LONG (*height)(int dpi);
  bool substituted;
};

void PrintTo(const DpiRequest& c, std::ostream* os) { *os << c.name; }

const DpiRequest kRequests[] = {
    {"EightPoints", L"MS Shell Dlg", [](int dpi) { return EightPoints(dpi); }, true},
    {"Minus11", L"MS Shell Dlg", [](int) { return -11L; }, true},
    {"Zero", L"MS Shell Dlg", [](int) { return 0L; }, true},
    {"EightPointsLessOne", L"MS Shell Dlg", [](int dpi) { return EightPoints(dpi) + 1; }, false},
    {"EightPointsAndOne", L"MS Shell Dlg", [](int dpi) { return EightPoints(dpi) - 1; }, false},
    {"NinePoints", L"MS Shell Dlg", [](int dpi) -> LONG { return -MulDiv(9, dpi, 72); }, false},
    {"EightPointsAsCharacterHeight", L"MS Shell Dlg", [](int dpi) { return -EightPoints(dpi); }, false},
    {"ArialEightPoints", L"Arial", [](int dpi) { return EightPoints(dpi); }, false},
    {"LowerCaseEightPoints", L"ms shell dlg", [](int dpi) { return EightPoints(dpi); }, false},
    {"Dlg2EightPoints", L"MS Shell Dlg 2", [](int dpi) { return EightPoints(dpi); }, false},
};

class FontHookPluginDpiRequest : public FontHookPluginDpi, public ::testing::WithParamInterface<DpiRequest> {};

TEST_P(FontHookPluginDpiRequest, OnlyTheStandardDialogFontAtTheScreensDpiIsReplaced) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const DpiRequest& c = GetParam();
  const LOGFONTW request = Request(c.face, c.height(dpi));
  ActiveSettings active;
  WriteSettings(active);
  Load();
  LOGFONTW got;
  ASSERT_TRUE(CreateAndRead(request, got));
  if (!c.substituted) {
    EXPECT_TRUE(IsUntouched(got, request)) << Describe(got);
    return;
  }
  // The active font is stored at 96 DPI: the request gets it at the screen's.
  active.height = MulDiv(active.height, dpi, 96);
  active.width = MulDiv(active.width, dpi, 96);
  EXPECT_TRUE(IsActiveFont(got, request, active)) << Describe(got) << L" at " << dpi << L" DPI";
}

INSTANTIATE_TEST_SUITE_P(Requests, FontHookPluginDpiRequest, ::testing::ValuesIn(kRequests),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fonthooktest
