// The font chooser's library is found when the chooser first opens, from the
// system folder, and kept; a system that cannot give it gets a message box
// and a window that changes nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "ChooseFontStandIn.h"
#include "MessageBoxASpy.h"
#include "OwnProcess.h"
#include "SettingsFiles.h"
#include "SettingsWindowDriver.h"

using namespace uitest;
using testsupport::BoxWatcher;
using testsupport::SeenBox;

namespace {

int chooserCalls = 0;
BOOL WINAPI CancellingChooseFontA(CHOOSEFONTA*) {
  ++chooserCalls;
  return FALSE;
}

std::wstring SystemLibraryPath() {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  return std::wstring(folder, length) + L"\\comdlg32.dll";
}

// The library requests the plug-in makes for one opening of the chooser.
std::vector<LibraryRequest> FromTheSystemFolder() { return {{L"comdlg32.dll", LOAD_LIBRARY_SEARCH_SYSTEM32}}; }
std::vector<LibraryRequest> ByFullPathWithoutTheFlag() {
  return {{L"comdlg32.dll", LOAD_LIBRARY_SEARCH_SYSTEM32}, {SystemLibraryPath(), LOAD_WITH_ALTERED_SEARCH_PATH}};
}

struct LibraryCase {
  const char* name;
  LibraryRefusal refusal;
  bool functionThere;
  std::vector<LibraryRequest> (*requests)();  // what one opening asks
  bool opens;
};
void PrintTo(const LibraryCase& c, std::ostream* os) { *os << c.name; }

class ChooserLibraryTest : public SettingsCommandsTest, public ::testing::WithParamInterface<LibraryCase> {};

TEST_P(ChooserLibraryTest, OpensTheChooserOrSaysItCannot) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const LibraryCase& c = GetParam();
  OpenWindowWith(kTahomaPresets);
  ASSERT_TRUE(WindowOpen());
  chooserCalls = 0;
  const MessageBoxASpy boxes(host.module());
  ASSERT_TRUE(boxes.active()) << "the plug-in does not import MessageBoxA";
  ChooseFontStandIn standIn(host.module(), c.functionThere ? &CancellingChooseFontA : nullptr, c.refusal);
  ASSERT_TRUE(standIn.active()) << "the plug-in imports neither GetProcAddress nor LoadLibraryExW";
  const Panel& p = kPanels[1];
  const HFONT previewBefore = PreviewHandle(p.label);
  const std::string fileBefore = testsupport::ReadFile(testsupport::SettingsFile());

  const std::vector<LibraryRequest> once = c.requests();
  for (int opening = 1; opening <= 2; ++opening) {
    BoxWatcher watcher([](const SeenBox& box) {
      if (!IsMessageBox(box)) return false;
      BoxWatcher::Press(box.window, IDOK);
      return true;
    });
    Click(p.chooser);
    // Found once and kept; what was not found is looked for again.
    const size_t openings = c.opens ? 1 : size_t(opening);
    const std::vector<LibraryRequest> requests = standIn.libraryRequests();
    ASSERT_EQ(requests.size(), openings * once.size()) << "opening " << opening;
    for (size_t i = 0; i < requests.size(); ++i) {
      EXPECT_EQ(_wcsicmp(requests[i].name.c_str(), once[i % once.size()].name.c_str()), 0)
          << "request " << i << ": " << Narrow(requests[i].name.c_str());
      EXPECT_EQ(requests[i].flags, once[i % once.size()].flags) << "request " << i;
    }
    EXPECT_EQ(standIn.functionRequests(), c.refusal == LibraryRefusal::Library ? 0 : int(openings));
    if (c.opens) {
      EXPECT_EQ(chooserCalls, opening);
      EXPECT_TRUE(boxes.calls().empty());
      continue;
    }
    EXPECT_EQ(chooserCalls, 0);
    ASSERT_EQ(boxes.calls().size(), size_t(opening));
    const MessageBoxCall& box = boxes.calls().back();
    EXPECT_EQ(box.text, "The font chooser is not available: comdlg32.dll or its ChooseFontA could not be loaded.");
    EXPECT_EQ(box.owner, host.mainWindow());
    EXPECT_FALSE(box.captionGiven);
    EXPECT_EQ(box.type, UINT(MB_OK | MB_ICONERROR | MB_TOPMOST));
    // It showed, and waited for its OK (the watcher notes it just after).
    ASSERT_TRUE(watcher.WaitFor(1)) << "opening " << opening;
    const std::vector<SeenBox> seen = watcher.Seen();
    EXPECT_EQ(seen.size(), 1u) << "opening " << opening;
    EXPECT_TRUE(seen[0].errorIcon());
  }
  ASSERT_TRUE(WindowOpen());
  EXPECT_EQ(Text(p.height), std::to_string(kTahomaPresets[1].height));
  EXPECT_EQ(Text(p.faceBox), kTahomaPresets[1].face);
  EXPECT_EQ(PreviewHandle(p.label), previewBefore);
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), fileBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Systems, ChooserLibraryTest,
    ::testing::Values(LibraryCase{"FromTheSystemFolder", LibraryRefusal::None, true, &FromTheSystemFolder, true},
                      LibraryCase{"WithoutTheSearchFlag", LibraryRefusal::SearchFlag, true, &ByFullPathWithoutTheFlag, true},
                      LibraryCase{"WithoutTheLibrary", LibraryRefusal::Library, true, &FromTheSystemFolder, false},
                      LibraryCase{"WithoutTheFunction", LibraryRefusal::None, false, &FromTheSystemFolder, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
