// The settings window at a display scale other than 100 % (CTest runs this
// program in the prefix at 144 DPI). The presets hold pixels at 96 DPI; the
// window shows them as a dialog at its own DPI gets them, its fields keep the
// stored numbers, and the font chooser works at the screen's DPI while the
// presets keep 96.
#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "ChooseFontStandIn.h"
#include "FontChooserDriver.h"
#include "OwnProcess.h"
#include "SettingsFiles.h"
#include "SettingsWindowDriver.h"

using namespace uitest;
using testsupport::BoxWatcher;
using testsupport::SeenBox;

namespace {

// A stored height or width as a font at the screen's DPI asks for it.
int32_t AtScreenDpi(int32_t value) { return MulDiv(value, ScreenDpi(), 96); }

// The height a dialog made from "MS Shell Dlg" 8 pt asks for at this DPI.
int32_t DialogFontHeight() { return -MulDiv(8, ScreenDpi(), 72); }

const FileFont kActive = {-20, 9, 700, "Tahoma"};

// The active font as the font hook puts it into a dialog at this DPI.
FileFont ActiveAtScreenDpi() {
  return {AtScreenDpi(kActive.height), AtScreenDpi(kActive.width), kActive.weight, kActive.face};
}

FileFont FontOf(const LOGFONTW& font) { return {font.lfHeight, font.lfWidth, font.lfWeight, Narrow(font.lfFaceName)}; }

FileFont FontOf(HFONT handle) {
  LOGFONTW font{};
  EXPECT_EQ(GetObjectW(handle, sizeof(font), &font), int(sizeof(font)));
  return FontOf(font);
}

// Whether the font hook substitutes the dialog font as dialogs at this DPI
// ask for it. Where it does not (a hook that knows 8 pt at 96 DPI only), the
// cases that rest on it are skipped, saying so.
bool HookSubstitutesAtThisDpi() {
  LOGFONTW request{};
  request.lfHeight = DialogFontHeight();
  lstrcpyW(request.lfFaceName, L"MS Shell Dlg");
  HFONT font = CreateFontIndirectW(&request);
  const bool substituted = font != nullptr && FontOf(font).face != "MS Shell Dlg";
  if (font != nullptr) DeleteObject(font);
  return substituted;
}

#define SKIP_UNLESS_HOOK_SUBSTITUTES_AT_THIS_DPI()                                                  \
  if (!HookSubstitutesAtThisDpi())                                                                  \
  GTEST_SKIP() << "the font hook does not substitute \"MS Shell Dlg\" at " << DialogFontHeight() \
               << " (8 pt at " << ScreenDpi() << " DPI)"

TEST(DisplayScale, ThePrefixIsAtTheScaleTheRunAskedFor) {
  const char* asked = std::getenv("GLINTWORK_WINE_DPI");
  if (asked == nullptr) GTEST_SKIP() << "not run by CTest at a display scale; running at " << ScreenDpi() << " DPI";
  EXPECT_EQ(ScreenDpi(), std::atoi(asked));
}

class DisplayScaleTest : public SettingsCommandsTest {
 protected:
  void OpenWith(const FileFont (&presets)[4], int32_t mode = 0) {
    WriteSettings(SettingsWith(presets, mode, kActive));
    Load();
    OpenWindow();
    ASSERT_TRUE(WindowOpen());
  }
};

// Faces and heights the font hook leaves alone, so that each preview is the
// preset itself: at 144, -27 becomes -40.5 and rounds away from zero.
const FileFont kUntouchedPresets[4] = {
    {-20, 8, 400, "Tahoma"}, {-8, 4, 0, "MS Shell Dlg"}, {-12, 0, 700, "MS Shell Dlg"}, {-27, 14, 0, "Courier New"}};

TEST_F(DisplayScaleTest, FieldsShowTheStoredNumbersAndPreviewsTheirScaledFont) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  OpenWith(kUntouchedPresets);
  for (int n = 1; n <= 4; ++n) {
    const FileFont& stored = kUntouchedPresets[n - 1];
    const Panel& p = kPanels[n - 1];
    EXPECT_EQ(Text(p.height), std::to_string(stored.height)) << "preset " << n;
    EXPECT_EQ(Text(p.width), std::to_string(stored.width)) << "preset " << n;
    EXPECT_EQ(Text(p.weight), std::to_string(stored.weight)) << "preset " << n;
    EXPECT_EQ(FontOf(PreviewFont(p.label)),
              (FileFont{AtScreenDpi(stored.height), AtScreenDpi(stored.width), stored.weight, stored.face}))
        << "preset " << n;
  }
}

TEST_F(DisplayScaleTest, TypedNumbersAndResetPreviewScaledAndSaveStoresThemAsTyped) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  OpenWith(kUntouchedPresets);
  const Panel& first = kPanels[0];
  Type(first.height, "-40");
  Type(first.width, "15");
  EXPECT_EQ(FontOf(PreviewFont(first.label)), (FileFont{AtScreenDpi(-40), AtScreenDpi(15), 400, "Tahoma"}));

  const Panel& third = kPanels[2];
  Click(third.reset);
  EXPECT_EQ(Text(third.height), "-27");
  EXPECT_EQ(Text(third.width), "14");
  EXPECT_EQ(FontOf(PreviewFont(third.label)), (FileFont{AtScreenDpi(-27), AtScreenDpi(14), 0, "MS Shell Dlg"}));

  Click(kSave);
  EXPECT_EQ(FilePreset(1), (FileFont{-40, 15, 400, "Tahoma"}));
  EXPECT_EQ(FilePreset(3), (FileFont{-27, 14, 0, "MS Shell Dlg"}));
}

// A preset of the standard dialog font previews as the active font, made by
// the font hook for this DPI; where the hook does not act, as itself.
struct StandardPresetCase {
  const char* name;
  int32_t mode;
  int32_t height;    // of preset 1, face "MS Shell Dlg", width 6
  bool substituted;  // the preview shows the active font
};
void PrintTo(const StandardPresetCase& c, std::ostream* os) { *os << c.name; }

class StandardPresetTest : public DisplayScaleTest, public ::testing::WithParamInterface<StandardPresetCase> {};

TEST_P(StandardPresetTest, PreviewsAsADialogAtThisDpiGetsIt) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const StandardPresetCase& c = GetParam();
  FileFont presets[4] = {kUntouchedPresets[0], kUntouchedPresets[1], kUntouchedPresets[2], kUntouchedPresets[3]};
  presets[0] = {c.height, 6, 0, "MS Shell Dlg"};
  OpenWith(presets, c.mode);
  if (c.substituted) SKIP_UNLESS_HOOK_SUBSTITUTES_AT_THIS_DPI();
  EXPECT_EQ(Text(kPanels[0].height), std::to_string(c.height));
  // Unsubstituted, the request is what a dialog at this DPI asks for: the
  // standard dialog font at 8 points there (0 stays 0), the width scaled.
  const FileFont asADialogAsks{c.height == 0 ? 0 : DialogFontHeight(), AtScreenDpi(6), 0, "MS Shell Dlg"};
  EXPECT_EQ(FontOf(PreviewFont(kPanels[0].label)), c.substituted ? ActiveAtScreenDpi() : asADialogAsks);
}

// Allowlist acts only after an F12 press, which no test makes in this prefix.
INSTANTIATE_TEST_SUITE_P(Requests, StandardPresetTest,
                         ::testing::Values(StandardPresetCase{"NormalMinus11", 0, -11, true},
                                           StandardPresetCase{"NormalZero", 0, 0, true},
                                           StandardPresetCase{"AllowlistMinus11", 1, -11, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayScaleTest, TheWindowsOwnFontIsTheActiveFontAtThisDpi) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  OpenWith(kUntouchedPresets);
  SKIP_UNLESS_HOOK_SUBSTITUTES_AT_THIS_DPI();
  EXPECT_EQ(FontOf(reinterpret_cast<HFONT>(SendMessageW(window(), WM_GETFONT, 0, 0))), ActiveAtScreenDpi());
}

TEST_F(DisplayScaleTest, WhereTheHookDoesNotActTheWindowHasTheDialogFontOfThisDpi) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  OpenWith(kUntouchedPresets, 1);  // Allowlist, no F12 press
  // An extended template asks for weight 400.
  EXPECT_EQ(FontOf(reinterpret_cast<HFONT>(SendMessageW(window(), WM_GETFONT, 0, 0))),
            (FileFont{DialogFontHeight(), 0, 400, "MS Shell Dlg"}));
}

// What the plug-in hands the real chooser, recorded on the way.
std::vector<LOGFONTA> chooserRequests;

BOOL WINAPI RecordingChooseFontA(CHOOSEFONTA* chooser) {
  chooserRequests.push_back(*chooser->lpLogFont);
  return ChooseFontStandIn::Real()(chooser);
}

TEST_F(DisplayScaleTest, ChooserOpensOnTheScaledPresetAndItsAnswerIsStoredAt96Dpi) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const std::string face = ChooserStartFace();
  // 12 pt at 144 DPI is -24 pixels there, -16 at 96.
  FileFont presets[4] = {kUntouchedPresets[0], {-16, 8, 400, face}, kUntouchedPresets[2], kUntouchedPresets[3]};
  OpenWith(presets);
  ChooseFontStandIn standIn(host.module(), &RecordingChooseFontA);
  ASSERT_TRUE(standIn.active()) << "the plug-in imports neither GetProcAddress nor LoadLibraryExW";
  const Panel& p = kPanels[1];

  // Both times the user picks 20 pt.
  const int32_t stored = StoredHeightOfPoints(20);
  std::mutex mutex;
  std::vector<std::string> startSizes;
  for (int round = 1; round <= 2; ++round) {
    {
      BoxWatcher watcher([&](const SeenBox& box) {
        if (!IsFontChooser(box)) return false;
        std::lock_guard<std::mutex> lock(mutex);
        startSizes.push_back(ComboText(box.window, kChooserSizeList));
        PickStyleAndSize(box.window, "20");
        BoxWatcher::Press(box.window, IDOK);
        return true;
      });
      Click(p.chooser);
    }
    ASSERT_EQ(chooserRequests.size(), size_t(round)) << "no font chooser in round " << round;
    EXPECT_EQ(Text(p.height), std::to_string(stored)) << "round " << round;
    EXPECT_EQ(Text(p.width), "0") << "round " << round;
    EXPECT_EQ(PreviewFont(p.label).lfHeight, AtScreenDpi(stored)) << "round " << round;
  }
  ASSERT_EQ(startSizes.size(), 2u);
  // The first time it opens on the preset at the screen's DPI.
  EXPECT_EQ(chooserRequests[0].lfHeight, AtScreenDpi(-16));
  EXPECT_EQ(chooserRequests[0].lfWidth, AtScreenDpi(8));
  EXPECT_EQ(chooserRequests[0].lfWeight, 400);
  EXPECT_EQ(startSizes[0], std::to_string(MulDiv(16, ScreenDpi(), 96) * 72 / ScreenDpi()));
  // The second time on its first answer, 20 pt again: the size in whole
  // points as stored (-27 at 96 DPI), not -27 scaled (-40.5 at 144, which
  // the chooser would show as 21).
  EXPECT_EQ(chooserRequests[1].lfHeight, -MulDiv(20, ScreenDpi(), 72));
  EXPECT_EQ(startSizes[1], "20");

  Click(kSave);
  EXPECT_EQ(FilePreset(2).height, stored);
}

FileFont AtDpi(const FileFont& stored, int dpi) {
  return {MulDiv(stored.height, dpi, 96), MulDiv(stored.width, dpi, 96), stored.weight, stored.face};
}

// What the plug-in asks the chooser, answered as a cancel would.
std::vector<LOGFONTA> cancelledRequests;
BOOL WINAPI CancellingChooseFontA(CHOOSEFONTA* chooser) {
  cancelledRequests.push_back(*chooser->lpLogFont);
  return FALSE;
}

// The DPIs the window is told one after the other; 0 is the screen's own.
struct DpiChangeCase {
  const char* name;
  std::vector<int> dpis;
};
void PrintTo(const DpiChangeCase& c, std::ostream* os) { *os << c.name; }

class DpiChangeTest : public DisplayScaleTest, public ::testing::WithParamInterface<DpiChangeCase> {
 protected:
  // The window's fields and face boxes, in order.
  std::vector<std::string> Fields() const {
    std::vector<std::string> texts;
    for (const Panel& p : kPanels)
      for (int id : {p.height, p.width, p.weight, p.faceBox}) texts.push_back(Text(id));
    return texts;
  }
};

// Faces the font hook leaves alone at every DPI: "MS Shell Dlg" -8 would be
// asked for as -16 at 192, the standard dialog font of a thread at 144.
const FileFont kMovedPresets[4] = {
    {-20, 8, 400, "Tahoma"}, {-14, 5, 0, "Courier New"}, {-12, 0, 700, "Tahoma"}, {-27, 14, 0, "Courier New"}};

TEST_P(DpiChangeTest, TheWindowTakesTheSuggestedPlaceAndPreviewsAtTheNewDpi) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  OpenWith(kMovedPresets);
  ChooseFontStandIn standIn(host.module(), &CancellingChooseFontA);
  // An edit not saved, and a field that is not a whole number: each preview
  // shows at the new DPI what it showed, the fields keep what they hold.
  Type(kPanels[0].height, "-40");
  Type(kPanels[3].width, "wide");
  const FileFont shown[4] = {{-40, 8, 400, "Tahoma"}, kMovedPresets[1], kMovedPresets[2], kMovedPresets[3]};
  const std::vector<std::string> fieldsBefore = Fields();
  const std::string fileBefore = testsupport::ReadFile(testsupport::SettingsFile());

  RECT place{};
  ASSERT_TRUE(GetWindowRect(window(), &place));
  int dpi = ScreenDpi();
  for (int told : GetParam().dpis) {
    const int next = told == 0 ? ScreenDpi() : told;
    // Moved by a little, and its size scaled as the system suggests it.
    const RECT suggested{place.left + 40, place.top + 30, place.left + 40 + MulDiv(place.right - place.left, next, dpi),
                         place.top + 30 + MulDiv(place.bottom - place.top, next, dpi)};
    SendDpiChanged(window(), next, suggested);
    dpi = next;
    ASSERT_TRUE(GetWindowRect(window(), &place));
    EXPECT_EQ(place.left, suggested.left) << "at " << dpi;
    EXPECT_EQ(place.top, suggested.top) << "at " << dpi;
    EXPECT_EQ(place.right, suggested.right) << "at " << dpi;
    EXPECT_EQ(place.bottom, suggested.bottom) << "at " << dpi;
    for (int n = 1; n <= 4; ++n)
      EXPECT_EQ(FontOf(PreviewFont(kPanels[n - 1].label)), AtDpi(shown[n - 1], dpi)) << "preset " << n << " at " << dpi;
    EXPECT_EQ(Fields(), fieldsBefore) << "at " << dpi;
  }
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), fileBefore);

  // What the window previews next is at the new DPI: a typed number. The
  // chooser measures points at the screen's DPI wherever the window is, and
  // gets the preset at that DPI.
  Type(kPanels[1].height, "-30");
  EXPECT_EQ(FontOf(PreviewFont(kPanels[1].label)), AtDpi({-30, 5, 0, "Courier New"}, dpi));
  Click(kPanels[2].chooser);
  ASSERT_EQ(cancelledRequests.size(), 1u);
  EXPECT_EQ(cancelledRequests[0].lfHeight, MulDiv(kMovedPresets[2].height, ScreenDpi(), 96));
  EXPECT_EQ(Text(kPanels[2].height), std::to_string(kMovedPresets[2].height));
}

INSTANTIATE_TEST_SUITE_P(Moves, DpiChangeTest,
                         ::testing::Values(DpiChangeCase{"To96", {96}}, DpiChangeCase{"To192", {192}},
                                           DpiChangeCase{"To120AndBack", {120, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayScaleTest, AWindowOpenedAgainStartsAtTheScreensDpi) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  OpenWith(kMovedPresets);
  RECT place{};
  ASSERT_TRUE(GetWindowRect(window(), &place));
  SendDpiChanged(window(), 192, place);
  ASSERT_EQ(PreviewFont(kPanels[0].label).lfHeight, MulDiv(kMovedPresets[0].height, 192, 96));
  Click(kCancel);
  OpenWindow();
  ASSERT_TRUE(WindowOpen());
  EXPECT_EQ(FontOf(PreviewFont(kPanels[0].label)), AtDpi(kMovedPresets[0], ScreenDpi()));
}

}  // namespace
