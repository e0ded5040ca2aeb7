// The settings window together with the font hook that start-up installs:
// previews go through the hook like any other font, and the window keeps the
// module loaded even when the hook, which pins it too, was skipped.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "KeyInput.h"
#include "OwnProcess.h"
#include "SettingsFiles.h"
#include "SettingsWindowFixture.h"
#include "StandInHost.h"
#include "detours.h"

using testhost::StandInHost;
using namespace uitest;

namespace {

const Preset kActive = {-20, 9, 700, "Tahoma"};

struct PreviewCase {
  const char* name;
  int mode;
  int height;        // of preset 1, face "MS Shell Dlg"
  bool substituted;  // whether the preview shows the active font
};
void PrintTo(const PreviewCase& c, std::ostream* os) { *os << c.name; }

class PreviewThroughHookTest : public SettingsWindowTest, public ::testing::WithParamInterface<PreviewCase> {
 protected:
  const testsupport::PendingPressCleared f12_{VK_F12};  // Allowlist acts on F12's report
};

TEST_P(PreviewThroughHookTest, StandardDialogFontPreviewsAsTheActiveFontWhereTheHookActs) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const PreviewCase& c = GetParam();
  Presets presets = FactoryLike();
  presets[0] = {c.height, 6, 0, "MS Shell Dlg"};
  WriteSettingsFile(c.mode, presets, kActive);
  Toggle();
  HWND w = Window();
  ASSERT_NE(w, nullptr);
  LOGFONTW f{};
  ASSERT_TRUE(PreviewFont(w, 1593, f));
  const Preset& want = c.substituted ? kActive : presets[0];
  EXPECT_EQ(f.lfHeight, want.height);
  EXPECT_EQ(f.lfWidth, want.width);
  EXPECT_EQ(f.lfWeight, want.weight);
  EXPECT_EQ(std::wstring(f.lfFaceName), Wide(want.face));
}

// Allowlist acts only after an F12 press, which no test makes here.
INSTANTIATE_TEST_SUITE_P(Requests, PreviewThroughHookTest,
                         ::testing::Values(PreviewCase{"NormalMinus11", 0, -11, true},
                                           PreviewCase{"NormalZero", 0, 0, true},
                                           PreviewCase{"NormalMinus12", 0, -12, false},
                                           PreviewCase{"AllowlistMinus11", 1, -11, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ctrl at load, as the key-state query reports it, skips the font hook and
// with it the hook's pin of the module.
using KeyStateFn = SHORT(WINAPI*)(int);
KeyStateFn RealGetAsyncKeyState = &GetAsyncKeyState;

SHORT WINAPI ControlPressed(int key) { return key == VK_CONTROL ? 1 : RealGetAsyncKeyState(key); }

class WithoutTheFontHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GLINTWORK_RUN_IN_OWN_PROCESS();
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
  GLINTWORK_RUN_IN_OWN_PROCESS();
  EXPECT_FALSE(host.Unload()) << "the module stayed although the hook was skipped";
}

TEST_F(WithoutTheFontHookTest, TheWindowPinsTheModule) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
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
