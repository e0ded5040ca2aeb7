// The headless demo leaves the user's settings file as it found it.
#include <gtest/gtest.h>

#include "DemoRun.h"

using demotest::DemoRun;

namespace {

TEST_F(DemoRun, LeavesTheUsersSettingsAsTheyWere) {
  const std::string mine = "[Default]\r\nMode=0\r\nHeight=-13\r\nWidth=0\r\nWeight=700\r\nFace=Tahoma\r\n";
  CreateDirectoryA(testsupport::HarrowfenFolder().c_str(), nullptr);
  CreateDirectoryA(testsupport::GlintworkFolder().c_str(), nullptr);
  testsupport::WriteFile(testsupport::SettingsFile(), mine);
  RunDemo();
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), mine) << output_;
}

}  // namespace
