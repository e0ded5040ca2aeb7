// The font chooser of the real plug-in's settings window, driven for real: a
// helper thread finds the chooser, picks a face and a size, and answers it.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>
#include <commdlg.h>

#include "ChooseFontStandIn.h"
#include "FontChooserDriver.h"
#include "OwnProcess.h"
#include "SettingsFiles.h"
#include "SettingsWindowDriver.h"

using namespace uitest;
using testsupport::BoxWatcher;
using testsupport::SeenBox;

namespace {

constexpr int kFaceList = kChooserFaceList;
constexpr const char* kSize = "20";

const std::string kStartFace = ChooserStartFace();
const FileFont kStartPresets[4] = {
    {-20, 8, 400, kStartFace}, {-22, 9, 300, kStartFace}, {-24, 10, 500, kStartFace}, {-26, 11, 600, kStartFace}};

// What the helper thread saw and chose.
struct ChooserVisit {
  std::mutex mutex;
  bool seen = false;
  HWND owner = nullptr;
  bool settingsWindowEnabled = false;
  std::string startFace;   // the face the chooser started from
  bool startFaceOffered = false;
  std::string chosenFace;
};

// The window open on kStartPresets, and the real chooser answered from a
// helper thread.
class ChooserFixture : public SettingsCommandsTest {
 protected:
  void SetUp() override {
    GLINTWORK_RUN_IN_OWN_PROCESS();
    SettingsCommandsTest::SetUp();
    OpenWindowWith(kStartPresets);
    ASSERT_TRUE(WindowOpen());
  }

  // Opens the chooser of preset n with a helper that picks a face other than
  // the preset's (and, with unlistedOnly, one that preset n's face box does
  // not list) and size 20, has the test's thread run meanwhile (if any) while
  // the chooser is open, then presses the given button.
  void RunChooser(int n, int button, bool unlistedOnly = false, const std::function<void()>& meanwhile = {}) {
    HWND settings = window();
    HWND faceBox = Control(kPanels[n - 1].faceBox);
    const OnTestThread testThread;
    BoxWatcher watcher([this, settings, faceBox, button, unlistedOnly, &meanwhile, &testThread](const SeenBox& box) {
      if (!IsFontChooser(box)) return false;
      std::lock_guard<std::mutex> lock(visit_.mutex);
      visit_.seen = true;
      visit_.owner = box.owner;
      visit_.settingsWindowEnabled = IsWindowEnabled(settings) != FALSE;
      visit_.startFace = ComboText(box.window, kFaceList);
      HWND faces = GetDlgItem(box.window, kFaceList);
      visit_.startFaceOffered =
          SendMessageA(faces, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(kStartFace.c_str())) >= 0;
      const int count = int(SendMessageA(faces, CB_GETCOUNT, 0, 0));
      for (int i = 0; i < count; ++i) {
        const std::string face = ComboItem(faces, i);
        const bool listed =
            SendMessageA(faceBox, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(face.c_str())) >= 0;
        if (face != visit_.startFace && !face.empty() && !(unlistedOnly && listed)) {
          Pick(box.window, kFaceList, i);
          visit_.chosenFace = face;
          break;
        }
      }
      PickStyleAndSize(box.window, kSize);
      if (meanwhile) testThread.Run(meanwhile);
      BoxWatcher::Press(box.window, button);
      return true;
    });
    Click(kPanels[n - 1].chooser);
    ASSERT_TRUE(visit_.seen) << "no font chooser appeared";
  }

  ChooserVisit visit_;
};

class FontChooserTest : public ChooserFixture, public ::testing::WithParamInterface<int> {};

TEST_P(FontChooserTest, OkCopiesTheChoiceIntoPresetFieldsAndPreviewUnsaved) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const int n = GetParam();
  const Panel& p = kPanels[n - 1];
  const std::string fileBefore = testsupport::ReadFile(testsupport::SettingsFile());
  RunChooser(n, IDOK);

  EXPECT_EQ(visit_.owner, nullptr) << "the chooser has no owner";
  EXPECT_TRUE(visit_.settingsWindowEnabled);
  // It starts from the preset's face.
  if (visit_.startFaceOffered) {
    EXPECT_EQ(visit_.startFace, kStartFace);
  } else {
    std::cout << kStartFace << " is not offered here; the chooser's start face is not checked\n";
  }
  ASSERT_FALSE(visit_.chosenFace.empty());

  const int32_t height = StoredHeightOfPoints(20);
  EXPECT_EQ(Text(p.height), std::to_string(height));
  EXPECT_EQ(Text(p.width), "0");
  const std::string weight = Text(p.weight);
  EXPECT_TRUE(weight == "400" || weight == "700") << weight;
  const int listed = FindExact(p.faceBox, visit_.chosenFace);
  EXPECT_EQ(Text(p.faceBox), listed >= 0 ? ItemText(p.faceBox, listed) : visit_.chosenFace);

  const LOGFONTW preview = PreviewFont(p.label);
  EXPECT_EQ(preview.lfHeight, MulDiv(height, ScreenDpi(), 96));
  EXPECT_EQ(preview.lfWidth, 0);
  EXPECT_EQ(std::to_string(preview.lfWeight), weight);
  EXPECT_EQ(Narrow(preview.lfFaceName), visit_.chosenFace.substr(0, 31));
  // The other presets are untouched.
  for (int other = 1; other <= 4; ++other) {
    if (other != n) {
      EXPECT_EQ(Text(kPanels[other - 1].height), std::to_string(kStartPresets[other - 1].height));
    }
  }

  // Nothing saved; the choice is in memory and the next save writes it.
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), fileBefore);
  Click(kCancel);
  RunAction("HFGW_RESET");
  EXPECT_EQ(FilePreset(n), (FileFont{height, 0, std::stoi(weight), visit_.chosenFace}));
}

// The chooser names faces by family, the face boxes list full names: a face
// it returns that the box lacks is shown as the box's text and SAVE keeps it.
TEST_P(FontChooserTest, UnlistedChoiceSurvivesSave) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const int n = GetParam();
  const Panel& p = kPanels[n - 1];
  RunChooser(n, IDOK, true);
  if (visit_.chosenFace.empty()) GTEST_SKIP() << "every face the chooser offers is listed in the face box here";
  ASSERT_LT(FindExact(p.faceBox, visit_.chosenFace), 0);
  EXPECT_EQ(Text(p.faceBox), visit_.chosenFace);
  EXPECT_EQ(SendMessageA(Control(p.faceBox), CB_GETCURSEL, 0, 0), CB_ERR);

  Click(kSave);
  EXPECT_FALSE(WindowOpen()) << "SAVE did not close the window";
  EXPECT_EQ(FilePreset(n).face, visit_.chosenFace);
  for (int other = 1; other <= 4; ++other) {
    if (other != n) {
      EXPECT_EQ(FilePreset(other), kStartPresets[other - 1]) << "preset " << other;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Presets, FontChooserTest, ::testing::Values(1, 2, 3, 4),
                         [](const auto& info) { return "Preset" + std::to_string(info.param); });

// The chooser has no owner: while it is open, the settings window can end,
// another can be opened, and the chooser still answers.
enum class Meanwhile { Cancel, Save, HostEndsItsMainWindow, CancelAndOpenAnew, Hide };

struct WhileChoosing {
  const char* name;
  Meanwhile meanwhile;
  bool answerKept;  // whether the answer still reaches the preset
};
void PrintTo(const WhileChoosing& c, std::ostream* os) { *os << c.name; }

class ChooserAnswerTest : public ChooserFixture, public ::testing::WithParamInterface<WhileChoosing> {
 protected:
  void Do(Meanwhile meanwhile) {
    switch (meanwhile) {
      case Meanwhile::Cancel: Click(kCancel); break;
      case Meanwhile::Save: Click(kSave); break;
      case Meanwhile::HostEndsItsMainWindow: DestroyWindow(host.mainWindow()); break;
      case Meanwhile::CancelAndOpenAnew:
        Click(kCancel);
        OpenWindow();
        break;
      case Meanwhile::Hide: RunAction("HFGW_GUI"); break;
    }
  }
};

TEST_P(ChooserAnswerTest, GoesOnlyToTheWindowThatAskedWhileItLasts) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const WhileChoosing& c = GetParam();
  const Panel& p = kPanels[2];
  const HWND asking = window();
  const std::string fileBefore = testsupport::ReadFile(testsupport::SettingsFile());
  RunChooser(3, IDOK, false, [this, &c] { Do(c.meanwhile); });
  ASSERT_FALSE(visit_.chosenFace.empty());
  const int32_t chosenHeight = StoredHeightOfPoints(20);

  if (c.answerKept) {
    ASSERT_EQ(window(), asking);
    EXPECT_EQ(Text(p.height), std::to_string(chosenHeight));
    EXPECT_EQ(Narrow(PreviewFont(p.label).lfFaceName), visit_.chosenFace);
  } else if (WindowOpen()) {
    // The new window keeps what it loaded from the file.
    ASSERT_NE(window(), asking);
    EXPECT_EQ(Text(p.height), "-24");
    EXPECT_EQ(Text(p.width), "10");
    EXPECT_EQ(Text(p.weight), "500");
    const LOGFONTW preview = PreviewFont(p.label);
    EXPECT_EQ(preview.lfHeight, -24);
    EXPECT_EQ(Narrow(preview.lfFaceName), kStartFace);
  }
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), fileBefore) << "the chooser's answer saved";

  // What memory holds reaches the file with the next save from anywhere.
  if (WindowOpen()) Click(kCancel);
  RunAction("HFGW_RESET");
  if (c.answerKept) {
    EXPECT_EQ(FilePreset(3).height, chosenHeight);
    EXPECT_EQ(FilePreset(3).face, visit_.chosenFace);
  } else {
    EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), fileBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(
    WhileTheChooserIsOpen, ChooserAnswerTest,
    ::testing::Values(WhileChoosing{"WindowCancelled", Meanwhile::Cancel, false},
                      WhileChoosing{"WindowSaved", Meanwhile::Save, false},
                      WhileChoosing{"HostEndsItsMainWindow", Meanwhile::HostEndsItsMainWindow, false},
                      WhileChoosing{"WindowCancelledAndOpenedAnew", Meanwhile::CancelAndOpenAnew, false},
                      WhileChoosing{"WindowHidden", Meanwhile::Hide, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsCommandsTest, FontChooserCancelChangesNothing) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  OpenWindowWith(kStartPresets);
  ASSERT_TRUE(WindowOpen());
  const Panel& p = kPanels[2];
  const HFONT previewBefore = PreviewHandle(p.label);
  const std::string fileBefore = testsupport::ReadFile(testsupport::SettingsFile());
  const std::string faceBefore = Text(p.faceBox);

  bool seen = false;
  {
    BoxWatcher watcher([&seen](const SeenBox& box) {
      if (!IsFontChooser(box)) return false;
      // Change everything in the chooser, then cancel.
      Pick(box.window, kFaceList, int(SendMessageA(GetDlgItem(box.window, kFaceList), CB_GETCOUNT, 0, 0)) - 1);
      SetWindowTextA(GetDlgItem(box.window, kChooserSizeList), "30");
      BoxWatcher::Press(box.window, IDCANCEL);
      seen = true;
      return true;
    });
    Click(p.chooser);
  }
  ASSERT_TRUE(seen);
  EXPECT_EQ(Text(p.height), "-24");
  EXPECT_EQ(Text(p.width), "10");
  EXPECT_EQ(Text(p.weight), "500");
  EXPECT_EQ(Text(p.faceBox), faceBefore);
  EXPECT_EQ(PreviewHandle(p.label), previewBefore);
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), fileBefore);
  Click(kCancel);
  RunAction("HFGW_RESET");
  EXPECT_EQ(FilePreset(3), kStartPresets[2]);
}

// What the plug-in hands the chooser, recorded in place of ChooseFontA.
struct ChooserRequest {
  CHOOSEFONTA chooser;
  LOGFONTA font;
  int calls = 0;
};
ChooserRequest recordedRequest;

BOOL WINAPI RecordingChooseFontA(CHOOSEFONTA* chooser) {
  ++recordedRequest.calls;
  recordedRequest.chooser = *chooser;
  if (chooser->lpLogFont != nullptr) recordedRequest.font = *chooser->lpLogFont;
  // As a failing dialog would: nothing may change.
  chooser->lpLogFont->lfHeight = 99;
  return FALSE;
}

TEST_F(SettingsCommandsTest, FontChooserStartsFromThePresetWithoutOwnerOrEffects) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const std::string longFace = "A face name that is forty characters long";
  FileFont presets[4] = {kStartPresets[0], kStartPresets[1], kStartPresets[2], kStartPresets[3]};
  presets[1] = FileFont{-33, 7, 650, longFace};
  WriteSettings(SettingsWith(presets));
  Load();
  OpenWindow();
  ASSERT_TRUE(WindowOpen());
  ChooseFontStandIn standIn(host.module(), &RecordingChooseFontA);
  ASSERT_TRUE(standIn.active()) << "the plug-in imports neither GetProcAddress nor LoadLibraryExW";
  const HFONT previewBefore = PreviewHandle(kPanels[1].label);

  Click(kPanels[1].chooser);
  ASSERT_EQ(recordedRequest.calls, 1);
  const CHOOSEFONTA& c = recordedRequest.chooser;
  EXPECT_EQ(c.lStructSize, sizeof(CHOOSEFONTA));
  EXPECT_EQ(c.hwndOwner, nullptr);
  EXPECT_EQ(c.hDC, nullptr);
  EXPECT_EQ(c.iPointSize, 0);
  EXPECT_EQ(c.Flags, DWORD(0x01000041));
  EXPECT_EQ(c.nFontType, WORD(0x2000));
  EXPECT_EQ(c.rgbColors, COLORREF(0));
  EXPECT_EQ(c.lCustData, LPARAM(0));
  EXPECT_EQ(c.lpfnHook, nullptr);
  EXPECT_EQ(c.lpTemplateName, nullptr);
  EXPECT_EQ(c.hInstance, nullptr);
  EXPECT_EQ(c.lpszStyle, nullptr);
  EXPECT_EQ(c.nSizeMin, 0);
  EXPECT_EQ(c.nSizeMax, 0);

  const LOGFONTA& f = recordedRequest.font;
  EXPECT_EQ(f.lfHeight, -33);
  EXPECT_EQ(f.lfWidth, 7);
  EXPECT_EQ(f.lfWeight, 650);
  EXPECT_EQ(f.lfEscapement, 0);
  EXPECT_EQ(f.lfOrientation, 0);
  EXPECT_EQ(f.lfItalic + f.lfUnderline + f.lfStrikeOut + f.lfCharSet + f.lfOutPrecision + f.lfClipPrecision +
                f.lfQuality + f.lfPitchAndFamily,
            0);
  EXPECT_EQ(std::string(f.lfFaceName, strnlen(f.lfFaceName, LF_FACESIZE)), longFace.substr(0, 31));
  EXPECT_EQ(f.lfFaceName[31], 0);

  // A chooser that answers FALSE changes nothing.
  EXPECT_EQ(Text(kPanels[1].height), "-33");
  EXPECT_EQ(PreviewHandle(kPanels[1].label), previewBefore);
}

}  // namespace
