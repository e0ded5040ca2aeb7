// The settings window through the real DLL in the stand-in host: the action
// "Show Font Settings GUI" creates, shows and hides it; it reloads the
// settings file, fills its controls and previews the presets; CANCEL, the
// close box and the host's main window end it; keys work although the host's
// loop knows nothing of dialogs.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "BoxWatcher.h"
#include "OwnProcess.h"
#include "SettingsFiles.h"
#include "SettingsWindowFixture.h"
#include "StandInHost.h"
#include "SystemFontNames.h"

using testhost::StandInHost;
using namespace uitest;

namespace {

// A name the box lists and the same name in capitals, for the case-blind match.
std::string ListedFace() {
  const std::vector<std::string> offered = OfferedFontNames();
  for (const char* preferred : {"Tahoma", "DejaVu Sans"})
    if (std::find(offered.begin(), offered.end(), preferred) != offered.end()) return preferred;
  for (const std::string& name : offered)
    if (name.size() >= 2 && std::any_of(name.begin(), name.end(), ::islower)) return name;
  return offered.empty() ? "" : offered.front();
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

const std::string kLongFace = "Forty Characters Of Face Name That No Font";  // 42

TEST_F(SettingsWindowTest, FirstRunShowsTheWindowFilledFromTheFile) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const std::string listed = ListedFace();
  ASSERT_FALSE(listed.empty()) << "no fonts listed";
  ASSERT_NE(Upper(listed), listed);
  const Presets presets = {{{-9, 5, 700, listed}, {-23, 12, 300, kLongFace}, {12, 0, 400, Upper(listed)}, {-40, 19, 900, "X"}}};
  WriteSettingsFile(Allowlist, presets);

  Toggle();

  HWND w = Window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(CountSettingsWindows(), 1);
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(GetWindow(w, GW_OWNER), host.mainWindow());
  EXPECT_EQ(WindowText(w), "Harrowfen's Glintwork");

  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE("preset " + std::to_string(n));
    const PresetControls& c = kControls[n - 1];
    const Preset& p = presets[n - 1];
    EXPECT_EQ(ItemText(w, c.height), std::to_string(p.height));
    EXPECT_EQ(ItemText(w, c.width), std::to_string(p.width));
    EXPECT_EQ(ItemText(w, c.weight), std::to_string(p.weight));
  }
  // Selected where the list has the face (the match ignores case and shows
  // the list's spelling); where it has not, nothing is selected and the box
  // holds the file's face as its text, however long or short.
  EXPECT_EQ(ItemText(w, 1000), listed);
  EXPECT_NE(SendDlgItemMessageA(w, 1000, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(ItemText(w, 1002), kLongFace);
  EXPECT_EQ(SendDlgItemMessageA(w, 1002, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(ItemText(w, 1004), listed);
  EXPECT_EQ(ItemText(w, 1006), "X");
  EXPECT_EQ(SendDlgItemMessageA(w, 1006, CB_GETCURSEL, 0, 0), CB_ERR);

  EXPECT_EQ(CheckedModes(w), std::vector<int>{1008});

  // Previews carry the preset itself: the file's face, not the box's text;
  // a face of one character previews as "MS Shell Dlg", a long one is cut to 31.
  const std::wstring expectedFaces[4] = {Wide(listed), Wide(kLongFace.substr(0, 31)), Wide(Upper(listed)),
                                         L"MS Shell Dlg"};
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE("preview " + std::to_string(n));
    const Preset& p = presets[n - 1];
    LOGFONTW f{};
    ASSERT_TRUE(PreviewFont(w, kControls[n - 1].preview, f));
    EXPECT_EQ(f.lfHeight, p.height);
    EXPECT_EQ(f.lfWidth, p.width);
    EXPECT_EQ(f.lfWeight, p.weight);
    EXPECT_EQ(std::wstring(f.lfFaceName), expectedFaces[n - 1]);
    EXPECT_EQ(f.lfItalic, 0);
    EXPECT_EQ(f.lfCharSet, ANSI_CHARSET);
  }
}

struct ModeCase {
  const char* name;
  int mode;
  std::vector<int> checked;
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class SettingsWindowModeTest : public SettingsWindowTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SettingsWindowModeTest, ChecksTheButtonOfTheFilesMode) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  WriteSettingsFile(GetParam().mode, FactoryLike());
  Toggle();
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(CheckedModes(Window()), GetParam().checked);
}

INSTANTIATE_TEST_SUITE_P(Modes, SettingsWindowModeTest,
                         ::testing::Values(ModeCase{"Normal", 0, {1010}}, ModeCase{"Allowlist", 1, {1008}},
                                           ModeCase{"Blocklist", 2, {1009}}, ModeCase{"Seven", 7, {}},
                                           ModeCase{"MinusOne", -1, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsWindowTest, SecondRunHidesThirdShowsTheSameWindowWithoutReadingTheFile) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  WriteSettingsFile(Normal, FactoryLike());
  Toggle();
  HWND first = Window();
  ASSERT_NE(first, nullptr);
  SetDlgItemTextA(first, 1020, "77");  // an edit that was never saved

  Toggle();
  EXPECT_TRUE(IsWindow(first));
  EXPECT_FALSE(IsWindowVisible(first));

  // Were the file read again, the window would show its values; were it even
  // looked for, it would be written anew from memory.
  testsupport::RemoveSettings();
  Toggle();
  EXPECT_EQ(Window(), first);
  EXPECT_TRUE(IsWindowVisible(first));
  EXPECT_EQ(ItemText(first, 1020), "77");
  EXPECT_EQ(ItemText(first, 1021), "4");
  EXPECT_FALSE(testsupport::FileExists(testsupport::SettingsFile()));
}

struct CloseCase {
  const char* name;
  void (*close)(HWND window);
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

void ClickCancel(HWND w) { SendDlgItemMessageW(w, IDCANCEL, BM_CLICK, 0, 0); }
void CloseBox(HWND w) { SendMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0); }

class SettingsWindowCloseTest : public SettingsWindowTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(SettingsWindowCloseTest, EndsTheWindowAndItsPreviewsAndTheNextRunReloads) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  WriteSettingsFile(Normal, FactoryLike());
  Toggle();
  HWND first = Window();
  ASSERT_NE(first, nullptr);
  const std::vector<HFONT> previews = PreviewFonts(first);

  GetParam().close(first);
  StandInHost::PumpMessages();

  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(CountSettingsWindows(), 0);
  for (HFONT font : previews) EXPECT_EQ(GetObjectType(font), 0u) << "a preview font outlived its window";

  Presets changed = FactoryLike();
  changed[1].height = -33;
  WriteSettingsFile(Blocklist, changed);
  Toggle();
  HWND second = Window();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(IsWindowVisible(second));
  EXPECT_EQ(ItemText(second, 1023), "-33");
  EXPECT_EQ(CheckedModes(second), std::vector<int>{1009});
}

INSTANTIATE_TEST_SUITE_P(Ways, SettingsWindowCloseTest,
                         ::testing::Values(CloseCase{"CancelButton", ClickCancel}, CloseCase{"CloseBox", CloseBox}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsWindowTest, HostDestroyingItsMainWindowEndsOursAndItsPreviews) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  WriteSettingsFile(Normal, FactoryLike());
  Toggle();
  HWND w = Window();
  ASSERT_NE(w, nullptr);
  const std::vector<HFONT> previews = PreviewFonts(w);

  DestroyWindow(host.mainWindow());
  StandInHost::PumpMessages();

  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(CountSettingsWindows(), 0);
  for (HFONT font : previews) EXPECT_EQ(GetObjectType(font), 0u);
  // Without an owner the action finds no window and can make none; it must
  // not touch the old one.
  Toggle();
  EXPECT_EQ(CountSettingsWindows(), 0);
}

TEST_F(SettingsWindowTest, ManyRunsKeepOneWindowAndNoGdiObjectsPileUp) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  WriteSettingsFile(Normal, FactoryLike());
  Toggle();
  HWND w = Window();
  ASSERT_NE(w, nullptr);
  for (int i = 0; i < 25; ++i) {
    Toggle();
    EXPECT_EQ(CountSettingsWindows(), 1);
    EXPECT_EQ(Window(), w);
    EXPECT_EQ(IsWindowVisible(w) != FALSE, i % 2 == 1) << "run " << i + 2;
  }

  // Whole window lives: created, filled, previewed and closed again. Every
  // preview font of every window is gone afterwards.
  ClickCancel(w);
  StandInHost::PumpMessages();
  const GdiCount before = CountGdiObjects();
  std::vector<HFONT> seen;
  for (int i = 0; i < 10; ++i) {
    Toggle();
    ASSERT_NE(Window(), nullptr);
    for (HFONT font : PreviewFonts(Window())) seen.push_back(font);
    ClickCancel(Window());
    StandInHost::PumpMessages();
  }
  for (HFONT font : seen) EXPECT_EQ(GetObjectType(font), 0u) << "a preview font outlived its window";
  EXPECT_LE(CountGdiObjects().objects, before.objects + 2);
}

TEST_F(SettingsWindowTest, EachLivePreviewReplacesTheLabelsFont) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  WriteSettingsFile(Normal, FactoryLike());
  Toggle();
  HWND w = Window();
  ASSERT_NE(w, nullptr);
  const GdiCount before = CountGdiObjects();
  HFONT previous = reinterpret_cast<HFONT>(SendDlgItemMessageW(w, 1593, WM_GETFONT, 0, 0));
  for (int weight = 100; weight <= 900; weight += 20) {
    SetDlgItemTextA(w, 1022, std::to_string(weight).c_str());  // its EN_CHANGE previews preset 1
    HFONT now = reinterpret_cast<HFONT>(SendDlgItemMessageW(w, 1593, WM_GETFONT, 0, 0));
    ASSERT_NE(now, previous);
    EXPECT_EQ(GetObjectType(previous), 0u) << "the replaced preview font was not deleted";
    LOGFONTW f{};
    ASSERT_TRUE(PreviewFont(w, 1593, f));
    EXPECT_EQ(f.lfWeight, weight);
    previous = now;
  }
  EXPECT_LE(CountGdiObjects().objects, before.objects + 2);
}

TEST_F(SettingsWindowTest, FaceBoxesOfferEveryFontNameOnceWithoutVerticalVariants) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  WriteSettingsFile(Normal, FactoryLike());
  Toggle();
  HWND w = Window();
  ASSERT_NE(w, nullptr);
  const std::vector<std::string> offered = OfferedFontNames();
  const std::set<std::string> expected(offered.begin(), offered.end());
  for (int box : {1000, 1002, 1004, 1006}) {
    SCOPED_TRACE("face box " + std::to_string(box));
    const std::vector<std::string> items = ComboItems(w, box);
    EXPECT_EQ(std::set<std::string>(items.begin(), items.end()), expected);
    EXPECT_EQ(items.size(), expected.size()) << "a name is offered twice";
    for (const std::string& item : items) EXPECT_NE(item.substr(0, 1), "@");
  }

  // A second window offers the same names once, though the list is kept.
  ClickCancel(w);
  StandInHost::PumpMessages();
  Toggle();
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(ComboItems(Window(), 1000).size(), expected.size());
}

TEST_F(SettingsWindowTest, WindowKeepsTheModuleLoadedOnceItExists) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  WriteSettingsFile(Normal, FactoryLike());
  Toggle();
  HWND w = Window();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(host.Unload()) << "the module went away under a live window";
  // Its procedure and its keyboard hook still answer.
  const int before = FocusedId(w);
  PressKey(VK_TAB);
  EXPECT_NE(FocusedId(w), before);
  ClickCancel(w);
  StandInHost::PumpMessages();
  EXPECT_FALSE(IsWindow(w));
}

// Answers message boxes, never the settings window (a dialog as well).
testsupport::BoxWatcher::Responder AnswerBoxesOnly() {
  return [](const testsupport::SeenBox& box) {
    if (box.caption == L"Harrowfen's Glintwork") return false;
    testsupport::BoxWatcher::Press(box.window, IDOK);
    return true;
  };
}

TEST_F(SettingsWindowTest, AReloadThatFailsStillShowsTheWindowFromMemory) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  // A plain file where the folder belongs: the reload cannot make its path.
  testsupport::RemoveSettings();
  testsupport::WriteFile(testsupport::HarrowfenFolder(), "not a folder");
  testsupport::BoxWatcher boxes(AnswerBoxesOnly());
  Toggle();
  ASSERT_TRUE(boxes.WaitFor(1));
  std::vector<testsupport::SeenBox> seen = boxes.Seen();
  seen.erase(std::remove_if(seen.begin(), seen.end(),
                            [](const testsupport::SeenBox& b) { return b.caption == L"Harrowfen's Glintwork"; }),
             seen.end());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].text.find(L"Unable to get create settings directory"), std::wstring::npos);
  EXPECT_EQ(seen[0].owner, host.mainWindow());

  HWND w = Window();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(ItemText(w, 1020), "-8");  // the start-up's values, still in memory
  EXPECT_EQ(CheckedModes(w), std::vector<int>{1010});
}

TEST_F(SettingsWindowTest, OpeningRecreatesADeletedFileFromMemory) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  Toggle();
  HWND w = Window();
  ASSERT_NE(w, nullptr);
  SendDlgItemMessageW(w, 1008, BM_CLICK, 0, 0);  // Allowlist, in memory only
  ClickCancel(w);
  StandInHost::PumpMessages();

  testsupport::RemoveSettings();
  Toggle();
  HWND next = Window();
  ASSERT_NE(next, nullptr);
  // The reload found no file, wrote memory out and filled the window from it.
  const std::string file = testsupport::ReadFile(testsupport::SettingsFile());
  EXPECT_NE(file.find("Mode=1"), std::string::npos) << file;
  EXPECT_EQ(CheckedModes(next), std::vector<int>{1008});
}

}  // namespace
