// The headless demo leaves the user's settings file as it found it.
#include <gtest/gtest.h>

#include "DemoRun.h"

using demotest::DemoRun;

namespace {

TEST_F(DemoRun, LeavesTheUsersSettingsAsTheyWere) {
  const std::string mine = "[Default]\r\nMode=0\r\nHeight=-13\r\nWidth=0\r\nWeight=700\r\nFace=Tahoma\r\n";
  // CreateDirectoryA creates no missing parents, so each level takes a call of its own.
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
  // Sets up what an interrupted run leaves: the user's settings under this name, the demo's own in
  // the settings file.
  const std::string aside = testsupport::SettingsFile() + ".before-demo";
  testsupport::WriteFile(aside, mine);
  testsupport::WriteFile(testsupport::SettingsFile(), leftover);
  RunDemo();
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), mine) << output_;
  // Left in place, it would be put back again by the next run, over anything the user had saved
  // since.
  EXPECT_FALSE(testsupport::FileExists(aside));
}

// SetUp has already removed the settings; checking the outer folder also catches an empty one left
// behind.
TEST_F(DemoRun, LeavesNoSettingsBehindForAUserWhoHadNone) {
  RunDemo();
  EXPECT_FALSE(testsupport::FileExists(testsupport::HarrowfenFolder())) << output_;
}

}  // namespace
