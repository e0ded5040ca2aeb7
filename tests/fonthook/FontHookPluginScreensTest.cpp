// Screens that come and go, through the real DLL in the stand-in host: the
// monitors the plug-in walks are played through its own imports (its
// EnumDisplayMonitors, and the GetDpiForMonitor its GetProcAddress finds),
// and the change is told as the system tells it, by a message to the
// plug-in's screen-change window (Wine sends none).
#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "ImportPatch.h"
#include "OwnProcess.h"
#include "PluginFonts.h"
#include "SettingsFiles.h"
#include "StandInHost.h"

namespace fonthooktest {
namespace {

// The class of the plug-in's hidden window that hears of screen changes.
constexpr wchar_t kScreenChangesClass[] = L"Glintwork screen changes";

std::vector<UINT> g_playedDpis;  // monitor i + 1 is at g_playedDpis[i]

BOOL WINAPI PlayedEnumDisplayMonitors(HDC, LPCRECT, MONITORENUMPROC visit, LPARAM data) {
  RECT area{0, 0, 1920, 1080};
  for (size_t i = 0; i < g_playedDpis.size(); ++i)
    if (!visit(reinterpret_cast<HMONITOR>(i + 1), nullptr, &area, data)) break;
  return TRUE;
}

HRESULT WINAPI PlayedGetDpiForMonitor(HMONITOR monitor, int, UINT* x, UINT* y) {
  const size_t i = reinterpret_cast<size_t>(monitor) - 1;
  if (i >= g_playedDpis.size()) return E_INVALIDARG;
  *x = *y = g_playedDpis[i];
  return S_OK;
}

FARPROC WINAPI LookupPlayingMonitors(HMODULE module, LPCSTR name) {
  if (!IS_INTRESOURCE(name) && std::string(name) == "GetDpiForMonitor")
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&PlayedGetDpiForMonitor));
  return GetProcAddress(module, name);
}

int ScreenDpi() {
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// The plug-in's window in this process.
HWND ScreenChangesWindow() {
  HWND window = nullptr;
  while ((window = FindWindowExW(nullptr, window, kScreenChangesClass, nullptr)) != nullptr) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId()) return window;
  }
  return nullptr;
}

struct Step {
  std::vector<UINT> monitors;  // from now on
  UINT message;                // what the system sends the window; 0: nothing
  bool substituted;            // "MS Shell Dlg" at -16, 8 points at 144 DPI
};

struct ScreensCase {
  const char* name;
  std::vector<Step> steps;
};
void PrintTo(const ScreensCase& c, std::ostream* os) { *os << c.name; }

class FontHookPluginScreens : public ::testing::TestWithParam<ScreensCase> {
 protected:
  void SetUp() override { testsupport::RemoveSettings(); }
  void TearDown() override { testsupport::RemoveSettings(); }
};

TEST_P(FontHookPluginScreens, AChangeOfScreensToldToTheWindowIsSeen) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  if (ScreenDpi() != 96) GTEST_SKIP() << "the system at 96 DPI is played beside a monitor at 144";
  const HMODULE plugin = LoadLibraryW((testhost::ProgramFolder() + GLINTWORK_DLL_FILE).c_str());
  ASSERT_NE(plugin, nullptr);
  ImportPatch monitors(plugin, "user32.dll", "EnumDisplayMonitors",
                       reinterpret_cast<void*>(&PlayedEnumDisplayMonitors));
  ImportPatch lookup(plugin, "kernel32.dll", "GetProcAddress", reinterpret_cast<void*>(&LookupPlayingMonitors));
  ASSERT_TRUE(monitors.active() && lookup.active());
  g_playedDpis = {96, 144};
  ActiveSettings active;
  WriteSettings(active);
  testhost::StandInHost host;
  ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1);

  HWND window = ScreenChangesWindow();
  EXPECT_NE(window, nullptr) << "no screen-change window";
  if (window != nullptr) {
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId()) << "on the thread that loaded it";
  }
  ActiveSettings at144 = active;
  at144.height = MulDiv(active.height, 144, 96);
  at144.width = MulDiv(active.width, 144, 96);
  const LOGFONTW request = Request(L"MS Shell Dlg", -16);
  LOGFONTW got{};
  ASSERT_TRUE(CreateAndRead(request, got));
  ASSERT_TRUE(IsActiveFont(got, request, at144)) << "beside a monitor at 144: " << Describe(got);
  for (const Step& step : GetParam().steps) {
    const std::string at = "step " + std::to_string(&step - GetParam().steps.data());
    g_playedDpis = step.monitors;
    RECT suggested{0, 0, 10, 10};
    if (step.message != 0 && window != nullptr)
      SendMessageW(window, step.message, step.message == WM_DPICHANGED ? MAKEWPARAM(144, 144) : 0,
                   step.message == WM_DPICHANGED ? reinterpret_cast<LPARAM>(&suggested) : 0);
    ASSERT_TRUE(CreateAndRead(request, got)) << at;
    EXPECT_EQ(IsActiveFont(got, request, at144), step.substituted) << at << ": " << Describe(got);
    EXPECT_EQ(IsUntouched(got, request), !step.substituted) << at << ": " << Describe(got);
  }

  // The host's unload call ends the window, on the thread that made it.
  EXPECT_EQ(host.CallEntryWithNull(), 0);
  EXPECT_EQ(ScreenChangesWindow(), nullptr) << "the window outlives the unload call";
}

INSTANTIATE_TEST_SUITE_P(
    Screens, FontHookPluginScreens,
    ::testing::Values(ScreensCase{"UnplugTheScreenAt150", {{{96}, WM_DISPLAYCHANGE, false}}},
                      ScreensCase{"UnplugAndPlugAgain",
                                  {{{96}, WM_DISPLAYCHANGE, false}, {{96, 144}, WM_SETTINGCHANGE, true}}},
                      ScreensCase{"ScaleTo200", {{{96, 192}, WM_DPICHANGED, false}}},
                      ScreensCase{"UntoldKeepsWhatWasSeen", {{{96}, 0, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fonthooktest
