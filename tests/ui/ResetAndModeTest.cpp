// The Reset buttons and the mode buttons of the real plug-in's settings
// window: both change the settings in memory at once and save nothing.
#include <gtest/gtest.h>

#include "SettingsFiles.h"
#include "SettingsWindowDriver.h"

using namespace uitest;

namespace {

const FileFont kEdited[4] = {
    {-30, 12, 700, "Tahoma"}, {-31, 13, 300, "Tahoma"}, {-40, 20, 700, "Tahoma"}, {-33, 15, 500, "Tahoma"}};
const FileFont kFactory[4] = {
    {-8, 4, 0, "MS Shell Dlg"}, {-21, 11, 0, "MS Shell Dlg"}, {-27, 14, 0, "MS Shell Dlg"}, {-35, 17, 0, "MS Shell Dlg"}};

class ResetTest : public SettingsCommandsTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    SettingsCommandsTest::SetUp();
    WriteSettings(SettingsWith(kEdited));
    Load();
    OpenWindow();
    ASSERT_TRUE(WindowOpen());
  }
};

TEST_P(ResetTest, PutsTheFactoryPresetInMemoryAndControlsAtOnce) {
  const int n = GetParam();
  const Panel& p = kPanels[n - 1];
  const FileFont& factory = kFactory[n - 1];
  const std::string fileBefore = testsupport::ReadFile(testsupport::SettingsFile());
  Type(p.weight, "junk");  // Reset replaces whatever the fields hold

  Click(p.reset);
  EXPECT_EQ(Text(p.height), std::to_string(factory.height));
  EXPECT_EQ(Text(p.width), std::to_string(factory.width));
  EXPECT_EQ(Text(p.weight), std::to_string(factory.weight));
  const int listed = FindExact(p.faceBox, "MS Shell Dlg");
  EXPECT_EQ(SendMessageA(Control(p.faceBox), CB_GETCURSEL, 0, 0), listed);
  EXPECT_EQ(Text(p.faceBox), listed >= 0 ? ItemText(p.faceBox, listed) : std::string());
  const LOGFONTW preview = PreviewFont(p.label);
  EXPECT_EQ(preview.lfHeight, factory.height);
  EXPECT_EQ(preview.lfWidth, factory.width);
  EXPECT_EQ(preview.lfWeight, factory.weight);
  EXPECT_EQ(Narrow(preview.lfFaceName), "MS Shell Dlg");
  // The other panels keep what they showed.
  for (int other = 1; other <= 4; ++other) {
    if (other != n) {
      EXPECT_EQ(Text(kPanels[other - 1].height), std::to_string(kEdited[other - 1].height));
    }
  }

  // Nothing saved, and CANCEL does not undo it: the next save from anywhere
  // writes the factory preset.
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), fileBefore);
  Click(kCancel);
  EXPECT_FALSE(WindowOpen());
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), fileBefore);
  RunAction("HFGW_RESET");
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(FilePreset(i), i == n ? factory : kEdited[i - 1]) << "preset " << i;
}

INSTANTIATE_TEST_SUITE_P(Presets, ResetTest, ::testing::Values(1, 2, 3, 4),
                         [](const auto& info) { return "Preset" + std::to_string(info.param); });

// What the font hook makes of a request for the standard dialog font now.
LONG StandardFontHeightNow() {
  LOGFONTW request{};
  request.lfHeight = -11;
  wcscpy(request.lfFaceName, L"MS Shell Dlg");
  HFONT font = CreateFontIndirectW(&request);
  LOGFONTW given{};
  GetObjectW(font, sizeof(given), &given);
  DeleteObject(font);
  return given.lfHeight;
}

class ModeTest : public SettingsCommandsTest {
 protected:
  void SetUp() override {
    SettingsCommandsTest::SetUp();
    Load();
    RunAction("HFGW_2");  // active font -21: a substituted request is easy to tell
    OpenWindow();
    ASSERT_TRUE(WindowOpen());
    ASSERT_EQ(StandardFontHeightNow(), -21) << "the font hook is not substituting";
  }
  bool Checked(int id) const { return SendMessageA(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
};

TEST_F(ModeTest, ButtonsChangeTheModeAtOnceWithoutSaving) {
  const std::string fileBefore = testsupport::ReadFile(testsupport::SettingsFile());
  EXPECT_TRUE(Checked(kNormalButton));

  // No F12 press is reported: Allowlist leaves the request alone, Blocklist
  // substitutes it.
  Click(kAllowlistButton);
  EXPECT_TRUE(Checked(kAllowlistButton));
  EXPECT_FALSE(Checked(kNormalButton));
  EXPECT_EQ(StandardFontHeightNow(), -11);
  Click(kBlocklistButton);
  EXPECT_EQ(StandardFontHeightNow(), -21);
  Click(kAllowlistButton);
  EXPECT_EQ(StandardFontHeightNow(), -11);
  Click(kNormalButton);
  EXPECT_EQ(StandardFontHeightNow(), -21);

  // The command of a button that is not checked changes nothing.
  SendCommand(kAllowlistButton, BN_CLICKED);
  EXPECT_EQ(StandardFontHeightNow(), -21);
  Click(kAllowlistButton);
  SendCommand(kNormalButton, BN_CLICKED);
  EXPECT_EQ(StandardFontHeightNow(), -11);

  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), fileBefore);
  EXPECT_EQ(FileMode(), 0);
}

TEST_F(ModeTest, NewWindowDropsAnUnsavedMode) {
  Click(kAllowlistButton);
  ASSERT_EQ(StandardFontHeightNow(), -11);
  Click(kCancel);
  ASSERT_FALSE(WindowOpen());
  EXPECT_EQ(StandardFontHeightNow(), -11) << "CANCEL undid the mode";

  OpenWindow();
  ASSERT_TRUE(WindowOpen());
  EXPECT_EQ(StandardFontHeightNow(), -21);
  EXPECT_TRUE(Checked(kNormalButton));
  EXPECT_FALSE(Checked(kAllowlistButton));
}

TEST_F(ModeTest, ASavedModeReachesTheFile) {
  Click(kBlocklistButton);
  Click(kApply);
  EXPECT_EQ(FileMode(), 2);
  EXPECT_TRUE(WindowOpen());
}

}  // namespace
