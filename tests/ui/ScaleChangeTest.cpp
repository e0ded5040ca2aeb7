// The settings window moved to a screen of another scale (WM_DPICHANGED, sent
// by the test: Wine gives every screen the prefix's DPI), at 100 % and at
// 150 % (CTest runs this program in the prefixes at 96 and 144 DPI): a preset
// that is the standard dialog font previews as a dialog at the window's new
// DPI gets it; the font chooser shows the same preset at the same size in
// points wherever the window is, and its answer, OK untouched included, is
// stored at 96 DPI as it was meant; OK untouched on a factory preset keeps it.
#include <gtest/gtest.h>

#include <windows.h>

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "FontChooserDriver.h"
#include "OwnProcess.h"
#include "SettingsFiles.h"
#include "SettingsWindowDriver.h"

using namespace uitest;
using testsupport::BoxWatcher;
using testsupport::SeenBox;

namespace {

// The other scale of the two the program runs at.
int OtherDpi() { return ScreenDpi() == 96 ? 144 : 96; }

FileFont FontOf(const LOGFONTW& font) { return {font.lfHeight, font.lfWidth, font.lfWeight, Narrow(font.lfFaceName)}; }

int32_t AtDpi(int32_t value, int dpi) { return MulDiv(value, dpi, 96); }

// Moves the window to a screen at `dpi` (0: the prefix's own), with the size
// the system would suggest.
void MoveTo(HWND window, int dpi) {
  RECT place{};
  GetWindowRect(window, &place);
  SendDpiChanged(window, dpi == 0 ? ScreenDpi() : dpi, place);
}

const FileFont kActive = {-21, 11, 600, "Tahoma"};
const FileFont kOtherPresets[3] = {{-20, 8, 400, "Tahoma"}, {-24, 10, 500, "Tahoma"}, {-26, 11, 600, "Tahoma"}};

// Preset 1 is the standard dialog font (face "MS Shell Dlg", -11 or 0).
struct StandardPresetMove {
  const char* name;
  int32_t mode;    // Allowlist: the hook does not act (no F12 press here)
  int32_t height;  // -11 or 0
  std::vector<int> moves;  // -1: the other scale; 0: back to the prefix's
};
void PrintTo(const StandardPresetMove& c, std::ostream* os) { *os << c.name; }

class StandardPresetMoveTest : public SettingsCommandsTest, public ::testing::WithParamInterface<StandardPresetMove> {};

TEST_P(StandardPresetMoveTest, PreviewsAsADialogAtTheWindowsNewDpiGetsIt) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const StandardPresetMove& c = GetParam();
  const FileFont presets[4] = {{c.height, 6, 0, "MS Shell Dlg"}, kOtherPresets[0], kOtherPresets[1], kOtherPresets[2]};
  WriteSettings(SettingsWith(presets, c.mode, kActive));
  Load();
  OpenWindow();
  ASSERT_TRUE(WindowOpen());
  for (int move : c.moves) {
    const int dpi = move == -1 ? OtherDpi() : move == 0 ? ScreenDpi() : move;
    MoveTo(window(), dpi);
    // Substituted: the active font at that DPI. Not: what a dialog there
    // asks for, "MS Shell Dlg" at 8 points (0 stays 0), the width scaled.
    const FileFont expected =
        c.mode == 0 ? FileFont{AtDpi(kActive.height, dpi), AtDpi(kActive.width, dpi), kActive.weight, kActive.face}
                    : FileFont{c.height == 0 ? 0 : -MulDiv(8, dpi, 72), AtDpi(6, dpi), 0, "MS Shell Dlg"};
    EXPECT_EQ(FontOf(PreviewFont(kPanels[0].label)), expected) << "at " << dpi;
    EXPECT_EQ(Text(kPanels[0].height), std::to_string(c.height)) << "at " << dpi;
    // The others follow as before.
    EXPECT_EQ(PreviewFont(kPanels[1].label).lfHeight, AtDpi(kOtherPresets[0].height, dpi)) << "at " << dpi;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moves, StandardPresetMoveTest,
    ::testing::Values(StandardPresetMove{"Minus11ToTheOtherScale", 0, -11, {-1}},
                      StandardPresetMove{"ZeroToTheOtherScale", 0, 0, {-1}},
                      StandardPresetMove{"Minus11To192AndBack", 0, -11, {192, 0}},
                      StandardPresetMove{"Minus11ToTheOtherScaleAndBack", 0, -11, {-1, 0}},
                      StandardPresetMove{"AllowlistMinus11ToTheOtherScale", 1, -11, {-1}},
                      StandardPresetMove{"AllowlistZeroTo192", 1, 0, {192}}),
    [](const auto& info) { return std::string(info.param.name); });

// What the chooser showed when it opened, seen from the helper thread.
struct ChooserSeen {
  std::mutex mutex;
  bool seen = false;
  std::string face;
  std::string size;
};

// Clicks a chooser button of the window; the helper reads the chooser's face
// and size, picks a size (nullptr: touches nothing) and presses OK.
void RunChooser(HWND settings, int chooserId, const char* pick, ChooserSeen& seen) {
  BoxWatcher watcher([&](const SeenBox& box) {
    if (!IsFontChooser(box)) return false;
    std::lock_guard<std::mutex> lock(seen.mutex);
    seen.seen = true;
    seen.face = ComboText(box.window, kChooserFaceList);
    seen.size = ComboText(box.window, kChooserSizeList);
    if (pick != nullptr) PickStyleAndSize(box.window, pick);
    BoxWatcher::Press(box.window, IDOK);
    return true;
  });
  SendMessageA(settings, WM_COMMAND, MAKEWPARAM(chooserId, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(settings, chooserId)));
}

// Preset 2 at -21 pixels (16 pt), opened in the chooser before and after the
// window moves: it shows 16 pt each time, and OK stores what that size is.
struct ChooserMove {
  const char* name;
  int moveTo;        // 0: no move; -1: the other scale
  const char* pick;  // nullptr: OK untouched
  int pickedPoints;  // what the stored height is the size of
};
void PrintTo(const ChooserMove& c, std::ostream* os) { *os << c.name; }

class ChooserMoveTest : public SettingsCommandsTest, public ::testing::WithParamInterface<ChooserMove> {};

TEST_P(ChooserMoveTest, ShowsTheSameSizeAndStoresWhatWasChosen) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const ChooserMove& c = GetParam();
  const std::string face = ChooserStartFace();
  const FileFont preset = {-21, 0, 400, face};
  const FileFont presets[4] = {kOtherPresets[0], preset, kOtherPresets[1], kOtherPresets[2]};
  WriteSettings(SettingsWith(presets));
  Load();
  OpenWindow();
  ASSERT_TRUE(WindowOpen());
  if (c.moveTo != 0) MoveTo(window(), c.moveTo == -1 ? OtherDpi() : c.moveTo);

  ChooserSeen seen;
  RunChooser(window(), kPanels[1].chooser, c.pick, seen);
  ASSERT_TRUE(seen.seen) << "no font chooser appeared";
  EXPECT_EQ(seen.size, "16");
  EXPECT_EQ(seen.face, face);
  // 16 pt is the preset's own -21; any other size as it is stored.
  const int32_t stored = c.pickedPoints == 16 ? -21 : StoredHeightOfPoints(c.pickedPoints);
  EXPECT_EQ(Text(kPanels[1].height), std::to_string(stored));
  Click(kSave);
  EXPECT_EQ(FilePreset(2), (FileFont{stored, 0, 400, face}));
}

INSTANTIATE_TEST_SUITE_P(Moves, ChooserMoveTest,
                         ::testing::Values(ChooserMove{"OkUntouched", 0, nullptr, 16},
                                           ChooserMove{"OkUntouchedAfterAMove", -1, nullptr, 16},
                                           ChooserMove{"OkUntouchedAfterAMoveTo192", 192, nullptr, 16},
                                           ChooserMove{"Choosing16", 0, "16", 16},
                                           ChooserMove{"Choosing16AfterAMove", -1, "16", 16},
                                           ChooserMove{"Choosing20AfterAMove", -1, "20", 20},
                                           ChooserMove{"Choosing12AfterAMoveTo192", 192, "12", 12}),
                         [](const auto& info) { return std::string(info.param.name); });

// The family of the font GDI makes of "MS Shell Dlg" (Tahoma with Wine's
// fonts), asked before the plug-in's hook is in place.
std::string StandardDialogFaceInUse() {
  LOGFONTW request{};
  request.lfHeight = -11;
  lstrcpyW(request.lfFaceName, L"MS Shell Dlg");
  HFONT font = CreateFontIndirectW(&request);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, font);
  std::string family;
  if (const UINT size = GetOutlineTextMetricsA(dc, 0, nullptr)) {
    std::vector<char> metrics(size);
    auto* otm = reinterpret_cast<OUTLINETEXTMETRICA*>(metrics.data());
    if (GetOutlineTextMetricsA(dc, size, otm)) family = metrics.data() + reinterpret_cast<size_t>(otm->otmpFamilyName);
  }
  SelectObject(dc, previous);
  DeleteDC(dc);
  DeleteObject(font);
  return family;
}

// The factory presets, each "MS Shell Dlg": the chooser opens on the face that
// is, at the preset's size, and OK untouched keeps the preset as it was.
class FactoryPresetChooserTest : public SettingsCommandsTest, public ::testing::WithParamInterface<int> {};

TEST_P(FactoryPresetChooserTest, OkUntouchedKeepsThePreset) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const int n = GetParam();
  const std::string inUse = StandardDialogFaceInUse();
  ASSERT_FALSE(inUse.empty());
  const FileFont factory[4] = {{-8, 4, 0, "MS Shell Dlg"},
                               {-21, 11, 0, "MS Shell Dlg"},
                               {-27, 14, 0, "MS Shell Dlg"},
                               {-35, 17, 0, "MS Shell Dlg"}};
  Load();  // no settings file: the factory presets
  OpenWindow();
  ASSERT_TRUE(WindowOpen());
  const Panel& p = kPanels[n - 1];
  const std::string faceBox = Text(p.faceBox);

  ChooserSeen seen;
  RunChooser(window(), p.chooser, nullptr, seen);
  ASSERT_TRUE(seen.seen) << "no font chooser appeared";
  EXPECT_EQ(seen.face, inUse);
  EXPECT_EQ(seen.size, std::to_string(MulDiv(-factory[n - 1].height, 72, 96)));
  EXPECT_EQ(Text(p.height), std::to_string(factory[n - 1].height));
  EXPECT_EQ(Text(p.width), std::to_string(factory[n - 1].width));
  EXPECT_EQ(Text(p.weight), "0");
  EXPECT_EQ(Text(p.faceBox), faceBox);
  Click(kSave);
  EXPECT_EQ(FilePreset(n), factory[n - 1]);
}

INSTANTIATE_TEST_SUITE_P(Presets, FactoryPresetChooserTest, ::testing::Values(1, 2, 3, 4),
                         [](const auto& info) { return "Preset" + std::to_string(info.param); });

}  // namespace
