// Allowlist and Blocklist through the real DLL, with real F12 presses.
#include <gtest/gtest.h>

#include <ostream>

#include "KeyInput.h"
#include "OwnProcess.h"
#include "PluginFonts.h"
#include "SettingsFiles.h"
#include "StandInHost.h"

using testhost::StandInHost;

namespace fonthooktest {
namespace {

// One row per run of the same request, "MS Shell Dlg" at height -11, so only the mode and the key
// press decide the result.
struct KeyCase {
  const char* name;
  int32_t mode;
  bool pressF12;
  bool substituted;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

const KeyCase kKeyCases[] = {
    {"AllowlistNoPress", 1, false, false},
    {"AllowlistPress", 1, true, true},
    {"BlocklistNoPress", 2, false, true},
    {"BlocklistPress", 2, true, false},
    {"NormalPress", 0, true, true},
    {"Mode5Press", 5, true, true},
};

class FontHookPluginKeys : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::RemoveSettings(); }
  // A press left pending by an earlier case would count for the first request here:
  // AllowlistNoPress would then get the active font.
  const testsupport::PendingPressCleared f12_{VK_F12};
  StandInHost host;
};

class FontHookPluginKey : public FontHookPluginKeys, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(FontHookPluginKey, F12DecidesInTheKeyModes) {
  // The DLL stays loaded with its hook for the rest of the process.
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const KeyCase& c = GetParam();
  ActiveSettings active;
  active.mode = c.mode;
  // Written before the load, because no command changes the mode afterwards.
  WriteSettings(active);
  ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1);

  const LOGFONTW request = Request(L"MS Shell Dlg", -11);
  // Pressed only now, right before the request: in modes 1 and 2 a single request uses up the
  // press report.
  if (c.pressF12) {
    ASSERT_TRUE(testsupport::PressAndRelease(VK_F12));
  }
  LOGFONTW got;
  ASSERT_TRUE(CreateAndRead(request, got));
  if (c.substituted)
    EXPECT_TRUE(IsActiveFont(got, request, active)) << Describe(got);
  else
    EXPECT_TRUE(IsUntouched(got, request)) << Describe(got);
}

INSTANTIATE_TEST_SUITE_P(Modes, FontHookPluginKey, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FontHookPluginKeys, AllowlistDialogOpenedAfterF12GetsTheActiveFont) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  ActiveSettings active;
  active.mode = 1;
  WriteSettings(active);
  ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1);

  LOGFONTW got;
  // With no press pending, mode 1 passes the dialog's font through, so the change below comes from
  // the key and not from the load.
  ASSERT_TRUE(ModelessDialogFont(host.mainWindow(), got));
  EXPECT_EQ(std::wstring(got.lfFaceName), L"MS Shell Dlg") << Describe(got);
  EXPECT_EQ(got.lfHeight, -11);

  ASSERT_TRUE(testsupport::PressAndRelease(VK_F12));
  ASSERT_TRUE(ModelessDialogFont(host.mainWindow(), got));
  EXPECT_EQ(std::wstring(got.lfFaceName), L"Courier New") << Describe(got);
  EXPECT_EQ(got.lfHeight, active.height);
}

}  // namespace
}  // namespace fonthooktest
