// What the actions do to the settings in memory, which the DLL keeps to
// itself: the plug-in's own code with the stand-in host bound to it.
#include <gtest/gtest.h>

#include "BoundHost.h"
#include "SettingsFiles.h"
#include "host/ActionTable.h"
#include "host/Dispatch.h"
#include "settings/FontSettings.h"
#include "settings/SettingsFile.h"

namespace {

class ActionStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::RemoveSettings();
    LoadSettings();
    SaveSettings();
    RegisterActions();
  }
  bool Run(const char* identifier) { return OnHookCommand(host.CommandIdOf(identifier), 0); }
  BoundHost host;
};

TEST_F(ActionStateTest, SetFontTo2RemembersPreset2) {
  ASSERT_TRUE(Run("HFGW_2"));
  EXPECT_EQ(FontSettings.activeFont, (FontSpec{-21, 11, 0, "MS Shell Dlg"}));
  EXPECT_EQ(FontSettings.lastPreset, 2);
  EXPECT_EQ(FontSettings.mode.load(), Normal);
}

TEST_F(ActionStateTest, ResetFontSizeAfterSetFontTo3ForgetsThePresetAndKeepsTheFace) {
  FontSettings.presets[2].face = "Arial";
  FontSettings.mode = Allowlist;
  ASSERT_TRUE(Run("HFGW_3"));
  EXPECT_EQ(FontSettings.activeFont, (FontSpec{-27, 14, 0, "Arial"}));
  EXPECT_EQ(FontSettings.lastPreset, 3);
  ASSERT_TRUE(Run("HFGW_RESET"));
  EXPECT_EQ(FontSettings.activeFont, (FontSpec{0, 0, 0, "Arial"}));
  EXPECT_EQ(FontSettings.lastPreset, 0);
  EXPECT_EQ(FontSettings.mode.load(), Allowlist);
}

}  // namespace
