// The Reset buttons of the real plug-in's settings window: they change the
// presets in memory at once and save nothing.
#include <gtest/gtest.h>

#include "OwnProcess.h"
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
    GLINTWORK_RUN_IN_OWN_PROCESS();
    SettingsCommandsTest::SetUp();
    WriteSettings(SettingsWith(kEdited));
    Load();
    OpenWindow();
    ASSERT_TRUE(WindowOpen());
  }
};

TEST_P(ResetTest, PutsTheFactoryPresetInMemoryAndControlsAtOnce) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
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
  // Listed or not, the box shows the face that a save would store.
  EXPECT_EQ(Text(p.faceBox), listed >= 0 ? ItemText(p.faceBox, listed) : std::string("MS Shell Dlg"));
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

}  // namespace
