// Out of memory in the settings window: the plug-in's heap refuses an
// allocation (its malloc import answers null) while a command, the window's
// initialisation or the font enumeration runs. No exception may unwind through the dialog manager,
// the keyboard hook's caller or GDI into the host.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "FailingMalloc.h"
#include "OwnProcess.h"
#include "SettingsFiles.h"
#include "SettingsWindowDriver.h"

using namespace uitest;
using testsupport::BoxWatcher;
using testsupport::SeenBox;

namespace {

bool PressOk(const SeenBox& box) {
  if (!IsMessageBox(box)) return false;
  BoxWatcher::Press(box.window, IDOK);
  return true;
}

BOOL CALLBACK CountSettingsWindow(HWND window, LPARAM count) {
  char caption[64] = {};
  GetWindowTextA(window, caption, sizeof caption);
  if (std::string(caption) == "Harrowfen's Glintwork") ++*reinterpret_cast<int*>(count);
  return TRUE;
}

// This thread's settings windows, shown or hidden.
int CountSettingsWindows() {
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountSettingsWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}

class OutOfMemoryTest : public SettingsCommandsTest {
 protected:
  void SetUp() override {
    GLINTWORK_RUN_IN_OWN_PROCESS();
    SettingsCommandsTest::SetUp();
    WriteSettings(SettingsWith(kTahomaPresets));
    Load();
    heap_ = std::make_unique<FailingMalloc>(host.module());
    ASSERT_TRUE(heap_->active()) << "the plug-in does not import malloc";
  }
  void TearDown() override {
    FailingMalloc::RefuseNext(0);
    SettingsCommandsTest::TearDown();
    heap_.reset();
  }

  // The window still works once memory is back: an edit previews, APPLY saves.
  void ExpectWindowUsable() {
    ASSERT_TRUE(WindowOpen());
    Type(kPanels[1].weight, "650");
    EXPECT_EQ(PreviewFont(kPanels[1].label).lfWeight, 650);
    Click(kApply);
    EXPECT_EQ(FilePreset(2).weight, 650);
  }

  std::unique_ptr<FailingMalloc> heap_;
};

class AbandonedCommandTest;
struct AbandonedCommand {
  const char* name;
  void (*run)(AbandonedCommandTest& test);
};
void PrintTo(const AbandonedCommand& c, std::ostream* os) { *os << c.name; }

class AbandonedCommandTest : public OutOfMemoryTest, public ::testing::WithParamInterface<AbandonedCommand> {
 public:
  using OutOfMemoryTest::Click;
  using OutOfMemoryTest::Control;
  using OutOfMemoryTest::Type;
};

TEST_P(AbandonedCommandTest, LeavesTheWindowUsableAndTheFileAlone) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  OpenWindow();
  ASSERT_TRUE(WindowOpen());
  Type(kPanels[0].height, "-33");
  const std::string fileBefore = testsupport::ReadFile(testsupport::SettingsFile());
  const HFONT previewBefore = PreviewHandle(kPanels[0].label);
  BoxWatcher boxes(PressOk);

  FailingMalloc::RefuseNext(1);
  GetParam().run(*this);
  testhost::StandInHost::PumpMessages();
  FailingMalloc::RefuseNext(0);

  EXPECT_GT(FailingMalloc::refused(), 0) << "no allocation failed: the case tests nothing";
  EXPECT_TRUE(WindowOpen()) << "the window ended";
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), fileBefore);
  EXPECT_EQ(PreviewHandle(kPanels[0].label), previewBefore);
  EXPECT_TRUE(boxes.Seen().empty()) << "a message was shown";
  ExpectWindowUsable();
}

INSTANTIATE_TEST_SUITE_P(
    Commands, AbandonedCommandTest,
    ::testing::Values(
        AbandonedCommand{"Save", [](AbandonedCommandTest& t) { t.Click(kSave); }},
        AbandonedCommand{"Apply", [](AbandonedCommandTest& t) { t.Click(kApply); }},
        AbandonedCommand{"TypedWeight", [](AbandonedCommandTest& t) { t.Type(kPanels[0].weight, "700"); }},
        // Enter in a field: the host's loop, the keyboard hook, the dialog
        // manager and SAVE, which would close the window if it got through.
        AbandonedCommand{"EnterThroughTheKeyboardHook",
                         [](AbandonedCommandTest& t) {
                           HWND field = t.Control(kPanels[0].width);
                           SetFocus(field);
                           PostMessageW(field, WM_KEYDOWN, VK_RETURN, 1);
                           PostMessageW(field, WM_KEYUP, VK_RETURN, 1 | (1u << 30) | (1u << 31));
                         }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutOfMemoryTest, FailedInitialisationEndsTheWindowAndTheNextRunOpensIt) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  BoxWatcher boxes(PressOk);
  FailingMalloc::RefuseNext(1);
  RunAction("HFGW_GUI");
  FailingMalloc::RefuseNext(0);
  EXPECT_GT(FailingMalloc::refused(), 0);
  EXPECT_TRUE(boxes.Seen().empty()) << "a message was shown";
  EXPECT_EQ(CountSettingsWindows(), 0);

  OpenWindow();
  ASSERT_TRUE(WindowOpen());
  EXPECT_EQ(Text(kPanels[2].height), "-24");
  ExpectWindowUsable();
}

// The font enumeration, wrapped on its way to GDI: the plug-in's callback is
// called through a counting one while the heap fails.
struct EnumerationVisit {
  FONTENUMPROCA inner = nullptr;
  LPARAM innerData = 0;
  int stops = 0;            // answers of 0
  int callsAfterStop = 0;
  std::set<std::string> kept;  // names whose call answered on
};
EnumerationVisit enumeration;

int CALLBACK CountingFontCallback(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM) {
  if (enumeration.stops > 0) ++enumeration.callsAfterStop;
  const int answer = enumeration.inner(font, metrics, type, enumeration.innerData);
  if (answer == 0) {
    ++enumeration.stops;
  } else {
    const auto* full = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
    const std::string name(reinterpret_cast<const char*>(full->elfFullName),
                           strnlen(reinterpret_cast<const char*>(full->elfFullName), LF_FULLFACESIZE));
    if (!name.empty() && name[0] != '@') enumeration.kept.insert(name);
  }
  return answer;
}

int WINAPI FailingEnumFontFamiliesExA(HDC dc, LOGFONTA* font, FONTENUMPROCA callback, LPARAM data, DWORD flags) {
  enumeration.inner = callback;
  enumeration.innerData = data;
  FailingMalloc::RefuseNext(1);
  const int result = EnumFontFamiliesExA(dc, font, CountingFontCallback, 0, flags);
  FailingMalloc::RefuseNext(0);
  return result;
}

TEST_F(OutOfMemoryTest, EnumerationStopsAtTheFailureAndTheWindowOpens) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  ImportPatch patch(host.module(), "gdi32.dll", "EnumFontFamiliesExA", reinterpret_cast<void*>(&FailingEnumFontFamiliesExA));
  ASSERT_TRUE(patch.active()) << "the plug-in does not import EnumFontFamiliesExA";
  OpenWindow();
  ASSERT_TRUE(WindowOpen());
  EXPECT_EQ(enumeration.stops, 1) << "the callback never answered 0";
  EXPECT_EQ(enumeration.callsAfterStop, 0) << "the enumeration went on";
  // The names collected before the failure are offered, nothing else.
  for (const Panel& p : kPanels) EXPECT_EQ(ItemCount(p.faceBox), int(enumeration.kept.size())) << "box " << p.faceBox;
  EXPECT_EQ(Text(kPanels[0].height), "-20");
  EXPECT_EQ(Text(kPanels[0].faceBox), "Tahoma");
  ExpectWindowUsable();
}

}  // namespace
