// Choosing a face from a face box's list with real input (SendInput arrow
// keys, a mouse click in the dropped list) refreshes the preview with the
// chosen face: the box itself changes the selection and notifies, while its
// edit field still holds the face chosen before.
#include <gtest/gtest.h>

#include <string>

#include "KeyInput.h"
#include "OwnProcess.h"
#include "SettingsWindowDriver.h"

using namespace uitest;

namespace {

class FaceChoiceInputTest : public SettingsCommandsTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    GLINTWORK_RUN_IN_OWN_PROCESS();
    SettingsCommandsTest::SetUp();
    OpenWindowWith(kTahomaPresets);
    ASSERT_TRUE(WindowOpen());
    ASSERT_GE(ItemCount(box()), 4) << "too few fonts listed";
  }

  const Panel& panel() const { return kPanels[GetParam() - 1]; }
  int box() const { return panel().faceBox; }
  int Selected() const { return int(SendMessageA(Control(box()), CB_GETCURSEL, 0, 0)); }

  // The settings window in front with the face box focused, as a user leaves
  // it after clicking into the box: real input goes to the foreground window.
  void FocusBox() {
    SetForegroundWindow(window());
    SetFocus(Control(box()));
    testhost::StandInHost::PumpMessages();
    ASSERT_EQ(GetForegroundWindow(), window());
  }

  // Runs the host's loop until the box's selection is `index` or a second passed.
  void PumpUntilSelected(int index) {
    for (int i = 0; i < 100 && Selected() != index; ++i) {
      testhost::StandInHost::PumpMessages();
      Sleep(10);
    }
    testhost::StandInHost::PumpMessages();
  }

  void ExpectPreviewFace(const std::string& face) {
    const LOGFONTW font = PreviewFont(panel().label);
    const FileFont& start = kTahomaPresets[GetParam() - 1];
    EXPECT_EQ(Narrow(font.lfFaceName), face.substr(0, 31));
    EXPECT_EQ(font.lfHeight, start.height);
    EXPECT_EQ(font.lfWeight, start.weight);
  }
};

TEST_P(FaceChoiceInputTest, ArrowKeysPreviewTheFaceTheyReach) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  SendMessageA(Control(box()), CB_SETCURSEL, 0, 0);
  FocusBox();
  for (int target : {1, 2, 3}) {
    ASSERT_TRUE(testsupport::PressAndRelease(VK_DOWN, KEYEVENTF_EXTENDEDKEY));
    PumpUntilSelected(target);
    ASSERT_EQ(Selected(), target) << "the key did not reach the box";
    ExpectPreviewFace(ItemText(box(), target));
    EXPECT_EQ(Text(box()), ItemText(box(), target));
  }
  ASSERT_TRUE(testsupport::PressAndRelease(VK_UP, KEYEVENTF_EXTENDEDKEY));
  PumpUntilSelected(2);
  ASSERT_EQ(Selected(), 2);
  ExpectPreviewFace(ItemText(box(), 2));
}

TEST_P(FaceChoiceInputTest, ClickInTheDroppedListPreviewsTheClickedFace) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  SendMessageA(Control(box()), CB_SETCURSEL, 0, 0);
  FocusBox();
  SendMessageA(Control(box()), CB_SHOWDROPDOWN, TRUE, 0);
  testhost::StandInHost::PumpMessages();
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetComboBoxInfo(Control(box()), &info));
  ASSERT_TRUE(IsWindowVisible(info.hwndList)) << "the list did not drop";

  // The first item other than the selected one whose whole row shows: the
  // template's box drops a list only a few rows high.
  RECT client{};
  GetClientRect(info.hwndList, &client);
  int target = -1;
  RECT row{};
  for (int i = int(SendMessageA(info.hwndList, LB_GETTOPINDEX, 0, 0)); i < ItemCount(box()) && target < 0; ++i) {
    if (SendMessageA(info.hwndList, LB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&row)) == LB_ERR) break;
    if (row.bottom > client.bottom) break;
    if (i != Selected()) target = i;
  }
  ASSERT_GE(target, 0) << "no other item shows in the dropped list";
  POINT at{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
  ClientToScreen(info.hwndList, &at);
  ASSERT_TRUE(SetCursorPos(at.x, at.y));
  testhost::StandInHost::PumpMessages();

  INPUT clicks[2] = {};
  clicks[0].type = INPUT_MOUSE;
  clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  clicks[1] = clicks[0];
  clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  ASSERT_EQ(SendInput(2, clicks, sizeof(INPUT)), 2u);
  PumpUntilSelected(target);
  for (int i = 0; i < 100 && IsWindowVisible(info.hwndList); ++i) {
    testhost::StandInHost::PumpMessages();
    Sleep(10);
  }

  ASSERT_EQ(Selected(), target) << "the click did not reach the list";
  EXPECT_FALSE(IsWindowVisible(info.hwndList)) << "the list stayed down";
  ExpectPreviewFace(ItemText(box(), target));
  EXPECT_EQ(Text(box()), ItemText(box(), target));
}

INSTANTIATE_TEST_SUITE_P(Presets, FaceChoiceInputTest, ::testing::Values(1, 4),
                         [](const auto& info) { return "Preset" + std::to_string(info.param); });

}  // namespace
