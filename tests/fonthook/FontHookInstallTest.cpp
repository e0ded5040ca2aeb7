// The installation at load through the real DLL: the Ctrl skip and a refused
// commit. Wine never reports bit 0 for the generic VK_CONTROL and a commit
// does not fail by itself, so the test detours the system functions that the
// plug-in asks (GetAsyncKeyState, VirtualProtect) with the project's own
// hooking layer, before it loads the DLL.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "BoxWatcher.h"
#include "OwnProcess.h"
#include "PluginFonts.h"
#include "SettingsFiles.h"
#include "StandInHost.h"
#include "TargetResolver.h"
#include "detours.h"

using testhost::StandInHost;

namespace fonthooktest {
namespace {

LONG Detour(PVOID* target, PVOID detour) {
  DetourTransactionBegin();
  DetourUpdateThread(GetCurrentThread());
  DetourAttach(target, detour);
  return DetourTransactionCommit();
}

// What the key-state query answers for VK_CONTROL while the test runs.
using KeyStateFn = SHORT(WINAPI*)(int);
KeyStateFn RealGetAsyncKeyState = nullptr;
SHORT g_controlReport = 0;
int g_controlQueries = 0;

SHORT WINAPI ReportControl(int key) {
  if (key != VK_CONTROL) return RealGetAsyncKeyState(key);
  ++g_controlQueries;
  return g_controlReport;
}

// Refuses to change the protection of the page that holds the hooked code,
// so that the plug-in's commit cannot patch it.
using ProtectFn = BOOL(WINAPI*)(LPVOID, SIZE_T, DWORD, PDWORD);
ProtectFn RealVirtualProtect = nullptr;
const BYTE* g_lockedTarget = nullptr;
int g_refusals = 0;

BOOL WINAPI RefuseTargetPage(LPVOID address, SIZE_T size, DWORD protect, PDWORD old) {
  const BYTE* start = static_cast<const BYTE*>(address);
  if (g_lockedTarget != nullptr && start <= g_lockedTarget + 16 && g_lockedTarget < start + size) {
    ++g_refusals;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return RealVirtualProtect(address, size, protect, old);
}

// The code that the plug-in's commit patches: CreateFontIndirectW itself
// under Wine, where it is a real function; on Windows gdi32's export is a jump
// stub, and the patch goes where the stub leads.
const BYTE* HookedCode() {
  auto* code = reinterpret_cast<uint8_t*>(reinterpret_cast<void*>(GdiCreateFontIndirectW()));
#if defined(_WIN64)
  constexpr detour::Arch kArch = detour::Arch::X64;
#else
  constexpr detour::Arch kArch = detour::Arch::X86;
#endif
  uint8_t* resolved = code;
  return detour::ResolveTarget(code, kArch, resolved) == NO_ERROR ? resolved : code;
}

class FontHookInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::RemoveSettings();
    WriteSettings(active);
  }

  bool Replaced() {
    const LOGFONTW request = Request(L"MS Shell Dlg", -11);
    LOGFONTW got;
    EXPECT_TRUE(CreateAndRead(request, got));
    if (IsActiveFont(got, request, active)) return true;
    EXPECT_TRUE(IsUntouched(got, request)) << Describe(got);
    return false;
  }

  ActiveSettings active;
  StandInHost host;
};

struct ControlCase {
  const char* name;
  SHORT report;
  bool installed;
};

void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

const ControlCase kControlCases[] = {
    {"PressedSinceLastQuery", 0x0001, false},
    {"DownAndPressed", SHORT(0x8001), false},
    {"HeldWithoutNewPress", SHORT(0x8000), true},
    {"NotPressed", 0x0000, true},
};

class FontHookInstallControl : public FontHookInstall, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(FontHookInstallControl, OnlyBitZeroOfControlSkipsTheHook) {
  // The DLL stays loaded with its hook (or without it, skipped) for the rest
  // of the process, and so do the test's own detours of the system.
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const ControlCase& c = GetParam();
  RealGetAsyncKeyState = &GetAsyncKeyState;
  ASSERT_EQ(Detour(reinterpret_cast<PVOID*>(&RealGetAsyncKeyState), reinterpret_cast<PVOID>(&ReportControl)), 0);
  g_controlReport = c.report;

  testsupport::BoxWatcher watcher;
  EXPECT_EQ(host.Load(GLINTWORK_DLL_FILE), 1);
  EXPECT_EQ(g_controlQueries, 1);
  EXPECT_EQ(Replaced(), c.installed);
  // The skip is silent, and the rest of the start-up happened all the same.
  EXPECT_TRUE(watcher.Seen().empty());
  EXPECT_NE(host.hookCommand, nullptr);
  EXPECT_NE(host.toggleAction, nullptr);
  EXPECT_EQ(host.actions.size(), 6u);
  // A skipped hook stays out: nothing installs it later in the process.
  if (!c.installed) {
    host.CallEntryWithNull();
    EXPECT_FALSE(Replaced());
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, FontHookInstallControl, ::testing::ValuesIn(kControlCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FontHookInstall, RefusedCommitShowsTheCodeAndTheLoadStillSucceeds) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  g_lockedTarget = HookedCode();
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  RealVirtualProtect = reinterpret_cast<ProtectFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "VirtualProtect")));
  ASSERT_NE(RealVirtualProtect, nullptr);
  ASSERT_EQ(Detour(reinterpret_cast<PVOID*>(&RealVirtualProtect), reinterpret_cast<PVOID>(&RefuseTargetPage)), 0);

  testsupport::BoxWatcher watcher;
  EXPECT_EQ(host.Load(GLINTWORK_DLL_FILE), 1);
  ASSERT_TRUE(watcher.WaitFor(1));
  const std::vector<testsupport::SeenBox> boxes = watcher.Seen();
  ASSERT_EQ(boxes.size(), 1u);
  const testsupport::SeenBox& box = boxes[0];
  EXPECT_EQ(box.caption, L"Error");
  EXPECT_EQ(box.text, L"Error: " + std::to_wstring(ERROR_ACCESS_DENIED));
  EXPECT_EQ(box.owner, nullptr) << "the box has no owner window";
  EXPECT_TRUE(box.errorIcon());
  EXPECT_FALSE(box.topmost());
  EXPECT_GT(g_refusals, 0);

  // Refused means not installed: fonts stay as asked for the rest of the process.
  g_lockedTarget = nullptr;
  EXPECT_FALSE(Replaced());
  EXPECT_NE(host.hookCommand, nullptr);
  EXPECT_EQ(host.actions.size(), 6u);
}

}  // namespace
}  // namespace fonthooktest
