// Keys in the settings window, posted to the focused control and run through
// a message loop like the host's, which never calls IsDialogMessage: Tab,
// Escape and Enter must still do what they do in any dialog.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "OwnProcess.h"
#include "SettingsFiles.h"
#include "SettingsWindowFixture.h"
#include "StandInHost.h"

using testhost::StandInHost;
using namespace uitest;

namespace {

class SettingsWindowKeysTest : public SettingsWindowTest {
 protected:
  void SetUp() override {
    GLINTWORK_RUN_IN_OWN_PROCESS();
    SettingsWindowTest::SetUp();
    if (HasFatalFailure()) return;
    WriteSettingsFile(Normal, FactoryLike());
    Toggle();
    w = Window();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(FocusedId(w), 1032) << "the first Tab stop (SAVE) should have the focus";
  }
  HWND w = nullptr;
};

TEST_F(SettingsWindowKeysTest, TabWalksEveryTabStopInTemplateOrderAndWrapsAround) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  // The template's Tab stops, plus the checked mode button: a radio button
  // becomes a Tab stop when it is checked, so the group is reached once.
  const std::vector<int> expected = {2,    1020, 1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028,
                                     1029, 1030, 1031, 1000, 1001, 1002, 1003, 1004, 1005, 1006,
                                     1007, 1099, 1010, 1013, 1015, 1016, 1017, 1032};
  std::vector<int> visited;
  for (size_t i = 0; i < expected.size(); ++i) {
    PressKey(VK_TAB);
    visited.push_back(FocusedId(w));
  }
  EXPECT_EQ(visited, expected);
}

TEST_F(SettingsWindowKeysTest, EscapeClosesTheWindowFromAField) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  PressKey(VK_TAB);
  PressKey(VK_TAB);
  ASSERT_EQ(FocusedId(w), 1020);
  const std::string before = testsupport::ReadFile(testsupport::SettingsFile());
  PressKey(VK_ESCAPE);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(CountSettingsWindows(), 0);
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), before);
}

TEST_F(SettingsWindowKeysTest, EnterPressesTheFocusedButton) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  PressKey(VK_TAB);
  ASSERT_EQ(FocusedId(w), IDCANCEL);
  const std::string before = testsupport::ReadFile(testsupport::SettingsFile());
  PressKey(VK_RETURN);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), before) << "CANCEL saves nothing";
}

TEST_F(SettingsWindowKeysTest, EnterInAFieldPressesTheDefaultButton) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  SetFocus(GetDlgItem(w, 1020));
  ASSERT_EQ(FocusedId(w), 1020);
  SetDlgItemTextA(w, 1020, "-13");
  // SAVE and APPLY both start as default buttons; which one the dialog
  // manager names once SAVE has lost the focus is its own affair (Wine: APPLY).
  const LRESULT defId = SendMessageW(w, DM_GETDEFID, 0, 0);
  ASSERT_EQ(HIWORD(defId), DC_HASDEFID);
  const int pressed = LOWORD(defId);
  ASSERT_TRUE(pressed == 1032 || pressed == 1099) << pressed;

  PressKey(VK_RETURN);

  const std::string file = testsupport::ReadFile(testsupport::SettingsFile());
  EXPECT_NE(file.find("[1]\r\nHeight=-13\r\n"), std::string::npos) << file;
  EXPECT_EQ(IsWindow(w) != FALSE, pressed == 1099) << "SAVE closes the window, APPLY keeps it";
}

TEST_F(SettingsWindowKeysTest, KeysInAFieldReachItOnce) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  PressKey(VK_TAB);
  PressKey(VK_TAB);
  ASSERT_EQ(FocusedId(w), 1020);
  SendDlgItemMessageA(w, 1020, EM_SETSEL, 0, -1);
  // Key presses only: the character comes from translating the key-down,
  // which must happen exactly once.
  for (UINT vk : {UINT{VK_OEM_MINUS}, UINT{'4'}, UINT{'2'}}) PressKey(vk);
  // Each key arrives once: neither the host's loop nor the dialog manager
  // handles a key that the other already handled.
  EXPECT_EQ(ItemText(w, 1020), "-42");
  PressKey(VK_LEFT);
  DWORD start = 0, end = 0;
  SendDlgItemMessageA(w, 1020, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 2u) << "after one Left arrow from the end of \"-42\"";
  EXPECT_EQ(end, 2u);
}

TEST_F(SettingsWindowKeysTest, KeysWorkAgainInTheNextWindow) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  PressKey(VK_ESCAPE);
  ASSERT_FALSE(IsWindow(w));
  Toggle();
  HWND next = Window();
  ASSERT_NE(next, nullptr);
  ASSERT_EQ(FocusedId(next), 1032);
  PressKey(VK_TAB);
  EXPECT_EQ(FocusedId(next), IDCANCEL);
  PressKey(VK_ESCAPE);
  EXPECT_FALSE(IsWindow(next));
}

}  // namespace
