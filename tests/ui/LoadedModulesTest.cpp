// Loading the plug-in and starting it adds to the host's process only what it
// needs to start: the common dialogs, and with them the common controls,
// which a host may load later itself (version 6, through an activation
// context), wait until the font chooser first opens. This program links
// neither, so that it starts without them.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cwctype>
#include <iostream>
#include <set>
#include <string>

#include "FontChooserDriver.h"
#include "OwnProcess.h"
#include "SettingsWindowDriver.h"

using namespace uitest;
using testsupport::BoxWatcher;
using testsupport::SeenBox;

namespace {

// The modules of this process, by file name in lower case.
std::set<std::wstring> LoadedModules() {
  std::set<std::wstring> names;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
  EXPECT_NE(snapshot, INVALID_HANDLE_VALUE) << "no module list: error " << GetLastError();
  if (snapshot == INVALID_HANDLE_VALUE) return names;
  MODULEENTRY32W module{};
  module.dwSize = sizeof(module);
  for (BOOL more = Module32FirstW(snapshot, &module); more; more = Module32NextW(snapshot, &module)) {
    std::wstring name = module.szModule;
    std::transform(name.begin(), name.end(), name.begin(), [](wchar_t c) { return wchar_t(std::towlower(c)); });
    names.insert(name);
  }
  CloseHandle(snapshot);
  return names;
}

// Prints what a step added to the process.
void PrintAdded(const char* step, const std::set<std::wstring>& before, const std::set<std::wstring>& after) {
  std::cout << step << ": " << after.size() << " modules, added:";
  for (const std::wstring& name : after)
    if (before.count(name) == 0) std::cout << " " << Narrow(name.c_str());
  std::cout << "\n";
}

bool Loaded(const wchar_t* name) { return GetModuleHandleW(name) != nullptr; }

class LoadedModulesTest : public SettingsCommandsTest {};

TEST_F(LoadedModulesTest, TheCommonDialogsAndControlsWaitForTheFontChooser) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  ASSERT_FALSE(Loaded(L"comdlg32.dll")) << "this program has comdlg32 before the plug-in: it proves nothing";
  ASSERT_FALSE(Loaded(L"comctl32.dll")) << "this program has comctl32 before the plug-in: it proves nothing";
  const std::set<std::wstring> atStart = LoadedModules();
  std::cout << "before the plug-in: " << atStart.size() << " modules\n";

  WriteSettings(SettingsWith(kTahomaPresets));
  Load();
  const std::set<std::wstring> started = LoadedModules();
  PrintAdded("loaded and started", atStart, started);
  EXPECT_FALSE(Loaded(L"comdlg32.dll"));
  EXPECT_FALSE(Loaded(L"comctl32.dll"));

  // The settings window's controls are user32's own.
  OpenWindow();
  ASSERT_TRUE(WindowOpen());
  const std::set<std::wstring> windowOpen = LoadedModules();
  PrintAdded("settings window open", started, windowOpen);
  EXPECT_FALSE(Loaded(L"comdlg32.dll"));
  EXPECT_FALSE(Loaded(L"comctl32.dll"));

  for (int opening = 1; opening <= 2; ++opening) {
    BoxWatcher watcher([](const SeenBox& box) {
      if (!IsFontChooser(box)) return false;
      BoxWatcher::Press(box.window, IDCANCEL);
      return true;
    });
    Click(kPanels[0].chooser);
    // The watcher notes the chooser just after it answers it.
    EXPECT_TRUE(watcher.WaitFor(1)) << "no font chooser at opening " << opening;
    // Kept once loaded.
    EXPECT_TRUE(Loaded(L"comdlg32.dll")) << "opening " << opening;
  }
  PrintAdded("font chooser opened and closed twice", windowOpen, LoadedModules());
}

}  // namespace
