// The mode buttons of the real plug-in's settings window: the mode changes
// in memory at once, for every font created afterwards, and is not saved.
#include <gtest/gtest.h>

#include <cwchar>

#include "KeyInput.h"
#include "OwnProcess.h"
#include "SettingsFiles.h"
#include "SettingsWindowDriver.h"

using namespace uitest;

namespace {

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
    GLINTWORK_RUN_IN_OWN_PROCESS();
    SettingsCommandsTest::SetUp();
    Load();
    RunAction("HFGW_2");  // active font -21: a substituted request is easy to tell
    OpenWindow();
    ASSERT_TRUE(WindowOpen());
    ASSERT_EQ(StandardFontHeightNow(), -21) << "the font hook is not substituting";
  }
  bool Checked(int id) const { return SendMessageA(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  const testsupport::PendingPressCleared f12_{VK_F12};  // Allowlist and Blocklist act on F12's report
};

TEST_F(ModeTest, ButtonsChangeTheModeAtOnceWithoutSaving) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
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
  GLINTWORK_RUN_IN_OWN_PROCESS();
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
  GLINTWORK_RUN_IN_OWN_PROCESS();
  Click(kBlocklistButton);
  Click(kApply);
  EXPECT_EQ(FileMode(), 2);
  EXPECT_TRUE(WindowOpen());
}

}  // namespace
