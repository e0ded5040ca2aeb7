// "Set Font to #n" and "Reset Font Size" run by the stand-in host through the
// real DLL: what reaches settings.ini, and what the next standard dialog font
// created in the process is.
#include <gtest/gtest.h>

#include <windows.h>

#include "KeyInput.h"
#include "OwnProcess.h"
#include "SettingsFiles.h"
#include "SettingsTexts.h"
#include "StandInHost.h"

using settingstest::BuiltIn;
using settingstest::FileText;
using settingstest::Font;
using settingstest::Settings;
using testhost::StandInHost;

namespace {

// The standard dialog font as user32 asks for it, made through gdi32 by name
// (the function the plug-in detours), read back as GDI holds it.
Font NextDialogFont() {
  using CreateFontFn = HFONT(WINAPI*)(const LOGFONTW*);
  auto create =
      reinterpret_cast<CreateFontFn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"gdi32.dll"), "CreateFontIndirectW")));
  LOGFONTW request{};
  request.lfHeight = -11;
  request.lfWeight = 400;
  lstrcpyW(request.lfFaceName, L"MS Shell Dlg");
  HFONT font = create(&request);
  LOGFONTW got{};
  GetObjectW(font, sizeof got, &got);
  DeleteObject(font);
  char face[LF_FACESIZE * 2] = {};
  WideCharToMultiByte(CP_ACP, 0, got.lfFaceName, -1, face, sizeof face, nullptr, nullptr);
  return Font{got.lfHeight, got.lfWidth, got.lfWeight, face};
}

class FontActionsHostTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::RemoveSettings(); }
  void TearDown() override { testsupport::RemoveSettings(); }
  bool Run(const char* identifier) { return host.RunCommand(host.CommandIdOf(identifier)); }
  std::string SettingsFileText() const { return testsupport::ReadFile(testsupport::SettingsFile()); }
  StandInHost host;
};

TEST_F(FontActionsHostTest, SetFontTo2AfterFirstStartSavesPreset2AndTheNextDialogFontIsIt) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1);
  EXPECT_EQ(NextDialogFont(), (Font{0, 0, 0, "MS Shell Dlg"}));

  Settings expected = BuiltIn();
  expected.active = {-21, 11, 0, "MS Shell Dlg"};
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    // The second run writes again: a file emptied in between gets every key back.
    if (run == 2) settingstest::PutSettingsFile("");
    ASSERT_TRUE(Run("HFGW_2"));
    EXPECT_EQ(SettingsFileText(), FileText(expected));
    EXPECT_EQ(NextDialogFont(), expected.active);
  }
}

TEST_F(FontActionsHostTest, ResetAfterSetFontTo3KeepsItsFaceAndLeavesTheMode) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  settingstest::PutSettingsFile("[3]\r\nFace=Courier New\r\nWeight=700\r\n");
  ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1);
  ASSERT_TRUE(Run("HFGW_3"));
  EXPECT_EQ(NextDialogFont(), (Font{-27, 14, 700, "Courier New"}));

  ASSERT_TRUE(Run("HFGW_RESET"));
  Settings expected = BuiltIn();
  expected.presets[2] = {-27, 14, 700, "Courier New"};
  expected.active = {0, 0, 0, "Courier New"};
  EXPECT_EQ(settingstest::CompareSections(SettingsFileText(), expected), "");
  // GDI's default height, width and weight, in the active face.
  EXPECT_EQ(NextDialogFont(), expected.active);
}

TEST_F(FontActionsHostTest, NeitherActionChangesTheModeInTheFile) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const testsupport::PendingPressCleared f12(VK_F12);  // Allowlist acts on F12's report
  settingstest::PutSettingsFile("[Default]\r\nMode=1\r\n");
  ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1);
  Settings expected = BuiltIn();
  expected.mode = 1;
  ASSERT_TRUE(Run("HFGW_4"));
  expected.active = expected.presets[3];
  EXPECT_EQ(settingstest::CompareSections(SettingsFileText(), expected), "");
  ASSERT_TRUE(Run("HFGW_RESET"));
  expected.active = {0, 0, 0, "MS Shell Dlg"};
  EXPECT_EQ(settingstest::CompareSections(SettingsFileText(), expected), "");
  // Allowlist: without F12 the standard dialog font passes untouched.
  EXPECT_EQ(NextDialogFont(), (Font{-11, 0, 400, "MS Shell Dlg"}));
}

}  // namespace
