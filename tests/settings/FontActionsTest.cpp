// "Set Font to #n" and "Reset Font Size": what they change in memory, what
// FontHook's published copy shows, and what reaches settings.ini.
#include <gtest/gtest.h>

#include <windows.h>

#include "BoxWatcher.h"
#include "FailingMalloc.h"
#include "PluginState.h"
#include "SystemStandIns.h"
#include "SettingsFiles.h"
#include "SettingsTexts.h"
#include "host/HostApi.h"
#include "settings/ActiveFontCell.h"
#include "settings/FontActions.h"
#include "settings/FontSettings.h"
#include "settings/SettingsFile.h"

using settingstest::Font;
using settingstest::Settings;

namespace {

Font ToFont(const FontSpec& f) { return Font{f.height, f.width, f.weight, f.face}; }

// Takes the live settings in the shape FileText expects, so a test can demand that the file equals
// memory. lastPreset has no place in it and is checked separately.
Settings InMemory() {
  Settings s{FontSettings.mode.load(), ToFont(FontSettings.activeFont), {}};
  for (int n = 1; n <= kPresetCount; ++n) s.presets[n - 1] = ToFont(FontSettings.presets[n - 1]);
  return s;
}

std::string SettingsFileText() { return testsupport::ReadFile(testsupport::SettingsFile()); }

// FontHook's view of the active font.
void ExpectPublished(const FontSpec& font) {
  // Both sides are in GDI form, so a face longer than 31 units would be compared as cut, not as
  // stored in the FontSpec.
  GdiFontRecord seen{};
  PublishedActiveFont.Read(seen);
  const GdiFontRecord expected = ToGdiFontRecord(font);
  EXPECT_EQ(seen.height, expected.height);
  EXPECT_EQ(seen.width, expected.width);
  EXPECT_EQ(seen.weight, expected.weight);
  EXPECT_EQ(std::wstring(seen.face), std::wstring(expected.face));
}

class FontActionsTest : public ::testing::Test {
 protected:
  // As start-up leaves things for a first-time user.
  void SetUp() override {
    // The order matters: with memory reset and the file gone, loading can only yield the built-in
    // values, and saving then creates the file. The assertion stops a test whose starting point is
    // already wrong.
    testsupport::ResetPluginState();
    testsupport::RemoveSettings();
    LoadSettings();
    SaveSettings();
    ASSERT_EQ(SettingsFileText(), settingstest::FileText(settingstest::BuiltIn()));
  }
  void TearDown() override { testsupport::RemoveSettings(); }
};

TEST_F(FontActionsTest, SetFontTo2AfterStartUpMakesPreset2ActiveAndSavesIt) {
  // Presets count from 1 while the array counts from 0, so 2 picks presets[1], the one with height
  // -21 and width 11.
  ApplyPreset(2);
  EXPECT_EQ(FontSettings.activeFont, (FontSpec{-21, 11, 0, "MS Shell Dlg"}));
  EXPECT_EQ(FontSettings.lastPreset, 2);
  EXPECT_EQ(FontSettings.mode.load(), Normal);
  ExpectPublished(FontSettings.activeFont);
  Settings expected = settingstest::BuiltIn();
  expected.active = {-21, 11, 0, "MS Shell Dlg"};
  EXPECT_EQ(SettingsFileText(), settingstest::FileText(expected));
}

TEST_F(FontActionsTest, EveryPresetIsCopiedWholeAndLaterEditsOfItStayOut) {
  for (int n = 1; n <= kPresetCount; ++n) {
    // Every field depends on n, so a field left over from another preset shows: n = 3 gives height
    // -30, width 3, weight 300 and "Face 3".
    FontSettings.presets[n - 1] = FontSpec{-10 * n, n, 100 * n, "Face " + std::to_string(n)};
    ApplyPreset(n);
    EXPECT_EQ(FontSettings.activeFont, FontSettings.presets[n - 1]) << n;
    EXPECT_EQ(FontSettings.lastPreset, n);
    ExpectPublished(FontSettings.activeFont);
    EXPECT_EQ(SettingsFileText(), settingstest::FileText(InMemory())) << n;

    // Changes the preset after it was applied; the active font must be a copy, not a view of it.
    // The next round's save also carries this edit, which the comparison with InMemory expects in
    // the file.
    FontSettings.presets[n - 1].face += " edited";
    FontSettings.presets[n - 1].height = 1;
    EXPECT_EQ(FontSettings.activeFont, (FontSpec{-10 * n, n, 100 * n, "Face " + std::to_string(n)}));
  }
}

// The second run finds the file holding what it would write: it writes
// nothing, and the file stays as the first left it.
TEST_F(FontActionsTest, RunningSetFontTo2TwiceLeavesMemoryAndTheFileAsTheFirstRunDid) {
  ApplyPreset(2);
  const Settings afterFirst = InMemory();
  const std::string fileAfterFirst = SettingsFileText();

  {
    // The counter lives only in this block, so it sees the second run and not the writes of the
    // first. The module is the test program itself, since the actions are called here directly and
    // not through the DLL.
    WriteCounter count(GetModuleHandleW(nullptr));
    ASSERT_TRUE(count.active());
    ApplyPreset(2);
    EXPECT_EQ(count.writes(), 0);
  }
  EXPECT_EQ(FontSettings.lastPreset, 2);
  EXPECT_EQ(InMemory().active.face, afterFirst.active.face);
  EXPECT_EQ(FontSettings.activeFont, (FontSpec{-21, 11, 0, "MS Shell Dlg"}));
  EXPECT_EQ(SettingsFileText(), fileAfterFirst);
}

TEST_F(FontActionsTest, ResetAfterSetFontTo3KeepsTheFaceAndZeroesTheSizes) {
  // A face and weight unlike the built-in ones tell the two effects apart: {-27, 14, 700, "Courier
  // New"} must become {0, 0, 0, "Courier New"}, while a return to the defaults would bring back
  // "MS Shell Dlg".
  FontSettings.presets[2].face = "Courier New";
  FontSettings.presets[2].weight = 700;
  ApplyPreset(3);
  ExpectPublished(FontSpec{-27, 14, 700, "Courier New"});
  ResetFontSize();
  EXPECT_EQ(FontSettings.activeFont, (FontSpec{0, 0, 0, "Courier New"}));
  // Presets count from 1, so 0 stands for no preset, as it does before any is applied.
  EXPECT_EQ(FontSettings.lastPreset, 0);
  EXPECT_EQ(FontSettings.presets[2], (FontSpec{-27, 14, 700, "Courier New"}));
  ExpectPublished(FontSettings.activeFont);
  Settings expected = InMemory();
  EXPECT_EQ(expected.active.face, "Courier New");
  EXPECT_EQ(SettingsFileText(), settingstest::FileText(expected));
}

TEST_F(FontActionsTest, NeitherActionChangesTheMode) {
  // The plain 7 beside the named modes shows that the number is kept and saved as it stands, not
  // forced into a known one.
  for (int32_t mode : {int32_t(Allowlist), int32_t(Blocklist), 7}) {
    FontSettings.mode = mode;
    ApplyPreset(4);
    EXPECT_EQ(FontSettings.mode.load(), mode);
    ResetFontSize();
    EXPECT_EQ(FontSettings.mode.load(), mode);
    EXPECT_EQ(SettingsFileText(), settingstest::FileText(InMemory()));
  }
}

TEST_F(FontActionsTest, AnEmptyPresetFaceMakesTheActiveFaceEmpty) {
  // Only the face is emptied; height -8 and width 4 stay. The empty face must be taken over as it
  // is, neither replaced by the default nor by the face that was active.
  FontSettings.presets[0].face.clear();
  ApplyPreset(1);
  EXPECT_EQ(FontSettings.activeFont, (FontSpec{-8, 4, 0, ""}));
  ExpectPublished(FontSettings.activeFont);
  EXPECT_EQ(SettingsFileText(), settingstest::FileText(InMemory()));
}

// Without a usable settings path the actions still change memory and what
// FontHook sees; the failed save is silent.
TEST_F(FontActionsTest, ActionsWorkInMemoryWhenTheFileCannotBeWritten) {
  testsupport::RemoveSettings();
  // A plain file under the folder's name keeps the folder from being created, so the settings path
  // below it cannot be used.
  testsupport::WriteFile(testsupport::HarrowfenFolder(), "in the way");
  {
    // Loading reports the unusable path in a message box, which is waited for here for up to 5 s,
    // before the actions run.
    testsupport::BoxWatcher boxes;
    LoadSettings();
    EXPECT_TRUE(boxes.WaitFor(1, 5000));
  }
  ApplyPreset(3);
  EXPECT_EQ(FontSettings.activeFont, (FontSpec{-27, 14, 0, "MS Shell Dlg"}));
  ExpectPublished(FontSettings.activeFont);
  ResetFontSize();
  ExpectPublished(FontSpec{0, 0, 0, "MS Shell Dlg"});
  // The file in the way still has its text, so neither action replaced it or wrote into it.
  EXPECT_EQ(testsupport::ReadFile(testsupport::HarrowfenFolder()), "in the way");
}

// Out of memory while a preset is applied (its long face is the one copy
// that allocates): the action fails whole, leaving the font that was active,
// published and remembered, and nothing written.
TEST_F(FontActionsTest, AnApplyThatRunsOutOfMemoryLeavesTheActiveFontAsItWas) {
  // Starts from preset 2 rather than the defaults, so that both a reset to the built-in font and a
  // half-applied preset 3 would be noticed.
  ApplyPreset(2);
  FontSettings.presets[2] = FontSpec{-40, 20, 700, "A face far too long for the small-string buffer"};
  // Both copies are taken before the refusal is armed: the test's own strings use the same heap
  // and could use it up.
  const std::string file = SettingsFileText();
  const FontSpec before = FontSettings.activeFont;

  FailingMalloc heap(GetModuleHandleW(nullptr));
  ASSERT_TRUE(heap.active());
  FailingMalloc::RefuseNext(1);
  EXPECT_THROW(ApplyPreset(3), std::bad_alloc);
  // Ends a refusal that was not used, so that it cannot hit the checks below. The count of 1 then
  // proves that the exception came from the refused allocation.
  FailingMalloc::RefuseNext(0);
  ASSERT_EQ(FailingMalloc::refused(), 1);

  EXPECT_EQ(FontSettings.activeFont, before);
  EXPECT_EQ(FontSettings.lastPreset, 2);
  ExpectPublished(before);
  EXPECT_EQ(SettingsFileText(), file);
}

}  // namespace
