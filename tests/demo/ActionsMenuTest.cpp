// The demo host's Actions menu as a person uses it: it lists every action that
// the plug-in registered, by description, and choosing one runs it in the
// plug-in. The menu code is the demo's own, driven here in-process.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ActionsMenu.h"
#include "OwnProcess.h"
#include "SettingsFiles.h"
#include "StandInHost.h"

namespace {

const std::vector<std::string> kDescriptions = {
    "Harrowfen's Glintwork: Show Font Settings GUI", "Harrowfen's Glintwork: Set Font to #1",
    "Harrowfen's Glintwork: Set Font to #2",         "Harrowfen's Glintwork: Set Font to #3",
    "Harrowfen's Glintwork: Set Font to #4",         "Harrowfen's Glintwork: Reset Font Size"};

std::vector<std::string> Items(HMENU menu) {
  std::vector<std::string> items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[256] = {};
    GetMenuStringA(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
    items.push_back(text);
  }
  return items;
}

class ActionsMenu : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::RemoveSettings(); }
  void TearDown() override {
    DestroyMenu(menu_);
    testsupport::RemoveSettings();
  }
  testhost::StandInHost host_;
  HMENU menu_ = CreatePopupMenu();
};

TEST_F(ActionsMenu, ListsEveryActionByDescriptionAndRunsTheChosenOne) {
  // The DLL stays loaded for the rest of the process, with the actions it
  // registered and the settings window it opened: each case loads it in a
  // process of its own.
  GLINTWORK_RUN_IN_OWN_PROCESS();
  ASSERT_EQ(host_.Load(GLINTWORK_DLL_FILE), 1);
  EXPECT_EQ(demo::FillActionsMenu(menu_, host_), static_cast<int>(kDescriptions.size()));
  ASSERT_EQ(Items(menu_), kDescriptions);

  // Each item carries the action's command id, which the plug-in's handler takes.
  const UINT settingsItem = GetMenuItemID(menu_, 0);
  EXPECT_EQ(static_cast<int>(settingsItem), host_.CommandIdOf("HFGW_GUI"));
  const size_t undoBlocks = host_.CallsOf("Undo_EndBlock").size();
  EXPECT_TRUE(demo::RunMenuCommand(host_, settingsItem));
  testhost::StandInHost::PumpMessages();
  EXPECT_NE(FindWindowA("#32770", "Harrowfen's Glintwork"), nullptr) << "no settings window";
  ASSERT_EQ(host_.CallsOf("Undo_EndBlock").size(), undoBlocks + 1);
  EXPECT_EQ(host_.CallsOf("Undo_EndBlock").back().text, kDescriptions[0]);
}

TEST_F(ActionsMenu, WithoutActionsOffersAGreyedPlaceholder) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  host_.refusedKeys = {"command_id"};
  ASSERT_EQ(host_.Load(GLINTWORK_DLL_FILE), 1);
  EXPECT_EQ(demo::FillActionsMenu(menu_, host_), 0);
  ASSERT_EQ(GetMenuItemCount(menu_), 1);
  EXPECT_TRUE(GetMenuState(menu_, 0, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_FALSE(demo::RunMenuCommand(host_, 0));
}

}  // namespace
