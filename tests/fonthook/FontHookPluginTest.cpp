// The hook as the host gets it: the real DLL loaded into the stand-in host,
// fonts made through gdi32's CreateFontIndirectW by name, and dialogs.
#include <gtest/gtest.h>

#include <atomic>
#include <ostream>

#include "OwnProcess.h"
#include "PluginFonts.h"
#include "SettingsFiles.h"
#include "StandInHost.h"

using testhost::StandInHost;

namespace fonthooktest {
namespace {

class FontHookPlugin : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::RemoveSettings(); }

  void Load(const ActiveSettings& settings) {
    active = settings;
    WriteSettings(settings);
    ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1) << "LoadLibrary error " << host.lastError;
  }

  StandInHost host;
  ActiveSettings active;
};

struct RequestCase {
  const char* name;
  const wchar_t* face;
  LONG height;
  bool substituted;
};

void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

const RequestCase kRequests[] = {
    {"Minus11", L"MS Shell Dlg", -11, true},
    {"Zero", L"MS Shell Dlg", 0, true},
    {"Minus12", L"MS Shell Dlg", -12, false},
    {"Plus8", L"MS Shell Dlg", 8, false},
    {"LowerCase", L"ms shell dlg", -11, false},
    {"LeadingSpace", L" MS Shell Dlg", -11, false},
    {"Dlg2", L"MS Shell Dlg 2", 0, false},
    {"Arial", L"Arial", -11, false},
};

class FontHookPluginRequest : public FontHookPlugin, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(FontHookPluginRequest, OnlyTheStandardDialogFontIsReplaced) {
  // The DLL, once loaded, stays with its hook in gdi32 for the rest of the
  // process: each case that loads it does so in a process of its own, and
  // the cases without it find it not loaded.
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const RequestCase& c = GetParam();
  const LOGFONTW request = Request(c.face, c.height);
  LOGFONTW got;
  ASSERT_TRUE(CreateAndRead(request, got));
  EXPECT_TRUE(IsUntouched(got, request)) << "before load: " << Describe(got);

  Load(ActiveSettings{});
  ASSERT_TRUE(CreateAndRead(request, got));
  if (c.substituted)
    EXPECT_TRUE(IsActiveFont(got, request, active)) << Describe(got);
  else
    EXPECT_TRUE(IsUntouched(got, request)) << Describe(got);
}

INSTANTIATE_TEST_SUITE_P(Requests, FontHookPluginRequest, ::testing::ValuesIn(kRequests),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FontHookPlugin, DialogsAskingForTheStandardFontGetTheActiveFont) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  Load(ActiveSettings{});
  LOGFONTW got;
  ASSERT_TRUE(ModelessDialogFont(host.mainWindow(), got));
  EXPECT_EQ(got.lfHeight, active.height) << Describe(got);
  EXPECT_EQ(got.lfWidth, active.width);
  EXPECT_EQ(got.lfWeight, active.weight);
  EXPECT_EQ(std::wstring(got.lfFaceName), L"Courier New");

  ASSERT_TRUE(ModalDialogFont(host.mainWindow(), got));
  EXPECT_EQ(got.lfHeight, active.height) << Describe(got);
  EXPECT_EQ(std::wstring(got.lfFaceName), L"Courier New");
}

TEST_F(FontHookPlugin, DialogKeepsTheStandardFontWithoutThePlugin) {
  // The same template, no plug-in: what the host would show by itself.
  LOGFONTW got;
  ASSERT_TRUE(ModelessDialogFont(host.mainWindow(), got));
  EXPECT_EQ(got.lfHeight, -11) << Describe(got);
  EXPECT_EQ(std::wstring(got.lfFaceName), L"MS Shell Dlg");
}

TEST_F(FontHookPlugin, ZeroSizesAndAnEmptyFaceAreHandedOnAsTheyStand) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  Load(ActiveSettings{0, 0, 0, 0, ""});
  const LOGFONTW request = Request(L"MS Shell Dlg", -11);
  LOGFONTW got;
  ASSERT_TRUE(CreateAndRead(request, got));
  EXPECT_TRUE(IsActiveFont(got, request, active)) << Describe(got);
  for (WCHAR unit : got.lfFaceName) EXPECT_EQ(unit, 0);
}

// Values outside the three modes behave as Normal.
class FontHookPluginMode : public FontHookPlugin, public ::testing::WithParamInterface<int32_t> {};

TEST_P(FontHookPluginMode, OutOfRangeModeReplacesLikeNormal) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  ActiveSettings settings;
  settings.mode = GetParam();
  Load(settings);
  const LOGFONTW request = Request(L"MS Shell Dlg", 0);
  LOGFONTW got;
  ASSERT_TRUE(CreateAndRead(request, got));
  EXPECT_TRUE(IsActiveFont(got, request, active)) << Describe(got);
}

INSTANTIATE_TEST_SUITE_P(Modes, FontHookPluginMode, ::testing::Values(0, 3, -1, 7),
                         [](const auto& info) {
                           return info.param < 0 ? "Minus" + std::to_string(-info.param)
                                                 : "Mode" + std::to_string(info.param);
                         });

TEST_F(FontHookPlugin, UnloadCallLeavesTheHookAndTheModuleInPlace) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  Load(ActiveSettings{});
  // The null-record call and FreeLibrary, as the host does when it quits: the
  // module stays mapped, since CreateFontIndirectW now jumps into it.
  EXPECT_TRUE(host.Unload());
  const LOGFONTW request = Request(L"MS Shell Dlg", -11);
  LOGFONTW got;
  ASSERT_TRUE(CreateAndRead(request, got));
  EXPECT_TRUE(IsActiveFont(got, request, active)) << Describe(got);
}

struct ThreadFont {
  LOGFONTW got{};
  bool read = false;
};

DWORD WINAPI CreateDialogFontOnThread(void* p) {
  auto* r = static_cast<ThreadFont*>(p);
  r->read = CreateAndRead(Request(L"MS Shell Dlg", -11), r->got);
  return 0;
}

TEST_F(FontHookPlugin, FontsFromOtherThreadsAreReplacedToo) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  Load(ActiveSettings{});
  ThreadFont result;
  HANDLE thread = CreateThread(nullptr, 0, CreateDialogFontOnThread, &result, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  ASSERT_TRUE(result.read);
  EXPECT_TRUE(IsActiveFont(result.got, Request(L"MS Shell Dlg", -11), active)) << Describe(result.got);
}


// Threads that keep creating fonts while the hook goes in: every font is
// either the request untouched (before) or the active font (after), and every
// thread ends up with the active font.
struct BusyThread {
  std::atomic<bool>* stop = nullptr;
  std::atomic<long> untouched{0}, replaced{0}, wrong{0};
};

DWORD WINAPI CreateFontsUntilStopped(void* p) {
  auto* t = static_cast<BusyThread*>(p);
  const LOGFONTW request = Request(L"MS Shell Dlg", -11);
  const ActiveSettings active;
  while (!*t->stop) {
    LOGFONTW got;
    if (!CreateAndRead(request, got)) ++t->wrong;
    else if (IsUntouched(got, request)) ++t->untouched;
    else if (IsActiveFont(got, request, active)) ++t->replaced;
    else ++t->wrong;
  }
  return 0;
}

TEST_F(FontHookPlugin, ThreadsCreatingFontsDuringTheInstallCarryOn) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  std::atomic<bool> stop{false};
  BusyThread busy[3];
  HANDLE threads[3];
  for (int i = 0; i < 3; ++i) {
    busy[i].stop = &stop;
    threads[i] = CreateThread(nullptr, 0, CreateFontsUntilStopped, &busy[i], 0, nullptr);
    ASSERT_NE(threads[i], nullptr);
  }
  Sleep(20);
  Load(ActiveSettings{});
  // Let each thread make fonts after the install.
  for (int i = 0; i < 3; ++i) {
    const long before = busy[i].replaced;
    for (int wait = 0; wait < 500 && busy[i].replaced - before < 100; ++wait) Sleep(2);
  }
  stop = true;
  WaitForMultipleObjects(3, threads, TRUE, INFINITE);
  for (int i = 0; i < 3; ++i) {
    CloseHandle(threads[i]);
    EXPECT_EQ(busy[i].wrong.load(), 0) << "thread " << i;
    EXPECT_GT(busy[i].untouched.load(), 0) << "thread " << i;
    EXPECT_GT(busy[i].replaced.load(), 0) << "thread " << i;
  }
}

}  // namespace
}  // namespace fonthooktest
