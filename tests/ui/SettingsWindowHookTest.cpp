// The settings window and the font hook that start-up installs: the window
// keeps the module loaded even when the hook, which pins it too, was skipped.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "SettingsFiles.h"
#include "SettingsWindowFixture.h"
#include "StandInHost.h"
#include "detours.h"

using testhost::StandInHost;
using namespace uitest;

namespace {

// Ctrl at load, as the key-state query reports it, skips the font hook and
// with it the hook's pin of the module.
using KeyStateFn = SHORT(WINAPI*)(int);
KeyStateFn RealGetAsyncKeyState = &GetAsyncKeyState;

SHORT WINAPI ControlPressed(int key) { return key == VK_CONTROL ? 1 : RealGetAsyncKeyState(key); }

class WithoutTheFontHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::RemoveSettings();
    DetourTransactionBegin();
    DetourUpdateThread(GetCurrentThread());
    DetourAttach(reinterpret_cast<PVOID*>(&RealGetAsyncKeyState), reinterpret_cast<PVOID>(&ControlPressed));
    ASSERT_EQ(DetourTransactionCommit(), 0);
    ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1);
  }
  StandInHost host;
};

TEST_F(WithoutTheFontHookTest, NothingPinsTheModuleBeforeAWindowExists) {
  EXPECT_FALSE(host.Unload()) << "the module stayed although the hook was skipped";
}

TEST_F(WithoutTheFontHookTest, TheWindowPinsTheModule) {
  host.RunCommand(host.CommandIdOf("HFGW_GUI"));
  StandInHost::PumpMessages();
  const std::vector<HWND> windows = SettingsWindows();
  ASSERT_EQ(windows.size(), 1u);
  HWND w = windows.front();
  ASSERT_TRUE(host.Unload()) << "the module went away under a live window";
  // Its procedure and keyboard hook still answer.
  ASSERT_EQ(FocusedId(w), 1032);
  PressKey(VK_TAB);
  EXPECT_EQ(FocusedId(w), IDCANCEL);
  PressKey(VK_ESCAPE);
  EXPECT_FALSE(IsWindow(w));
}

}  // namespace
