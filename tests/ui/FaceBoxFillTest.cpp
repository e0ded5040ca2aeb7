// The face boxes after the window filled them with drawing switched off for
// the fill: each box draws again, its list stays closed until asked for, and
// the list opens knowing every name it holds.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "OwnProcess.h"
#include "SettingsWindowFixture.h"
#include "StandInHost.h"

using namespace uitest;

namespace {

TEST_F(SettingsWindowTest, FaceBoxesDrawAgainAndOpenTheirListWithEveryNameAfterTheFill) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  WriteSettingsFile(Normal, FactoryLike());
  Toggle();
  HWND w = Window();
  ASSERT_NE(w, nullptr);
  for (int box : {1000, 1002, 1004, 1006}) {
    SCOPED_TRACE("face box " + std::to_string(box));
    HWND combo = GetDlgItem(w, box);
    COMBOBOXINFO parts{};
    parts.cbSize = sizeof parts;
    ASSERT_TRUE(GetComboBoxInfo(combo, &parts));
    const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    ASSERT_GT(count, 3) << "too few fonts for the list to scroll";

    EXPECT_TRUE(IsWindowVisible(parts.hwndItem)) << "the edit field does not draw";
    EXPECT_FALSE(IsWindowVisible(parts.hwndList)) << "the list is open before anyone asked";

    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    testhost::StandInHost::PumpMessages();
    EXPECT_TRUE(IsWindowVisible(parts.hwndList));
    SCROLLINFO scroll{};
    scroll.cbSize = sizeof scroll;
    scroll.fMask = SIF_RANGE | SIF_PAGE;
    ASSERT_TRUE(GetScrollInfo(parts.hwndList, SB_VERT, &scroll));
    EXPECT_EQ(scroll.nMax - scroll.nMin + 1, count) << "the list's scroll bar misses names";
    EXPECT_LT(static_cast<LRESULT>(scroll.nPage), count);
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    testhost::StandInHost::PumpMessages();
    EXPECT_FALSE(IsWindowVisible(parts.hwndList));
  }
}

}  // namespace
