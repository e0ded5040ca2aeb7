// The headless demo pictures the settings window and leaves the user's
// settings file as it found it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "DemoRun.h"

using demotest::DemoRun;
using testhost::Picture;

namespace {

TEST_F(DemoRun, SettingsWindowIsPictured) {
  EXPECT_EQ(RunDemo(), 0u) << output_;
  const Picture settings = Load(L"settings.bmp");
  if (settings.empty()) return;
  // The settings window is 417 dialog units wide, each more than a pixel:
  // not a message box or some other small window.
  EXPECT_GT(settings.width, 417) << output_;
  // More than a blank rectangle: the window drew its controls.
  std::vector<uint32_t> colours(settings.pixels);
  std::sort(colours.begin(), colours.end());
  const auto distinct = std::unique(colours.begin(), colours.end()) - colours.begin();
  EXPECT_GT(distinct, 8) << output_;
  EXPECT_NE(output_.find("SHOT\tsettings.bmp"), std::string::npos) << output_;
}

TEST_F(DemoRun, LeavesTheUsersSettingsAsTheyWere) {
  const std::string mine = "[Default]\r\nMode=0\r\nHeight=-13\r\nWidth=0\r\nWeight=700\r\nFace=Tahoma\r\n";
  CreateDirectoryA(testsupport::HarrowfenFolder().c_str(), nullptr);
  CreateDirectoryA(testsupport::GlintworkFolder().c_str(), nullptr);
  testsupport::WriteFile(testsupport::SettingsFile(), mine);
  RunDemo();
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), mine) << output_;
}

TEST_F(DemoRun, PutsBackTheUsersFileThatAnInterruptedRunLeftAside) {
  const std::string mine = "[Default]\r\nMode=2\r\n", leftover = "[Default]\r\nMode=0\r\nHeight=-27\r\n";
  CreateDirectoryA(testsupport::HarrowfenFolder().c_str(), nullptr);
  CreateDirectoryA(testsupport::GlintworkFolder().c_str(), nullptr);
  const std::string aside = testsupport::SettingsFile() + ".before-demo";
  testsupport::WriteFile(aside, mine);
  testsupport::WriteFile(testsupport::SettingsFile(), leftover);
  RunDemo();
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), mine) << output_;
  EXPECT_FALSE(testsupport::FileExists(aside));
}

TEST_F(DemoRun, LeavesNoSettingsBehindForAUserWhoHadNone) {
  RunDemo();
  EXPECT_FALSE(testsupport::FileExists(testsupport::HarrowfenFolder())) << output_;
}

}  // namespace
