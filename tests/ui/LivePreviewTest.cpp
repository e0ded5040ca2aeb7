// The live preview while a preset is edited, through the real plug-in's
// settings window.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "OwnProcess.h"
#include "SettingsWindowDriver.h"

using namespace uitest;

namespace {

// Edits the fields of the settings window's four presets and checks the font that their preview
// labels then carry. SetUp opens the window on kTahomaPresets and types a known face into each
// face box. The tests mostly type into number fields next, because typing a face refreshes nothing
// by itself, and read the result with ExpectPreview. Whether a refresh happened at all is judged
// by the label's font handle: the same handle as before means no refresh. A refresh takes height,
// width, weight and face together from the boxes, so a value typed earlier may show only later.
class LivePreviewTest : public SettingsCommandsTest {
 protected:
  void SetUp() override {
    GLINTWORK_RUN_IN_OWN_PROCESS();
    SettingsCommandsTest::SetUp();
    OpenWindowWith(kTahomaPresets);
    ASSERT_TRUE(WindowOpen());
    // Known face texts whether or not the face is listed.
    for (const Panel& p : kPanels) Type(p.faceBox, "Courier New");
  }

  // n counts presets from 1 while kPanels counts from 0, so preset 3 reads kPanels[2]. The values
  // come from the label's font, not from the boxes.
  void ExpectPreview(int n, int32_t height, int32_t width, int32_t weight, const std::string& face) {
    const LOGFONTW font = PreviewFont(kPanels[n - 1].label);
    EXPECT_EQ(font.lfHeight, height) << "preset " << n;
    EXPECT_EQ(font.lfWidth, width) << "preset " << n;
    EXPECT_EQ(font.lfWeight, weight) << "preset " << n;
    EXPECT_EQ(Narrow(font.lfFaceName), face) << "preset " << n;
  }
};

class TypedWeightTest : public LivePreviewTest, public ::testing::WithParamInterface<int> {};

TEST_P(TypedWeightTest, RefreshesThatPresetOnly) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const int n = GetParam();
  // Handles are kept rather than font values: a needless refresh with equal values would go
  // unnoticed if only the values were compared.
  HFONT others[4];
  for (int i = 0; i < 4; ++i) others[i] = PreviewHandle(kPanels[i].label);

  Type(kPanels[n - 1].weight, "700");
  const FileFont& start = kTahomaPresets[n - 1];
  ExpectPreview(n, start.height, start.width, 700, "Courier New");
  for (int i = 0; i < 4; ++i) {
    if (i != n - 1) {
      EXPECT_EQ(PreviewHandle(kPanels[i].label), others[i]) << "preset " << i + 1 << " was refreshed";
    }
  }

  Type(kPanels[n - 1].height, "-40");
  Type(kPanels[n - 1].width, "+15");
  ExpectPreview(n, -40, 15, 700, "Courier New");
}

INSTANTIATE_TEST_SUITE_P(Presets, TypedWeightTest, ::testing::Values(1, 2, 3, 4),
                         [](const auto& info) { return "Preset" + std::to_string(info.param); });

TEST_F(LivePreviewTest, InvalidNumberLeavesThePreviewUnchanged) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const Panel& p = kPanels[1];
  Type(p.weight, "700");
  const HFONT before = PreviewHandle(p.label);
  // The height is read first: while it is not a whole number, edits of the
  // other two fields do not refresh either.
  for (const std::string& height :
       {std::string("abc"), std::string(), std::string("-"), std::string("1.5"), std::string("2147483648"),
        std::string("99999999999"), std::string(30000, '7')}) {
    Type(p.height, height);
    Type(p.width, "12");
    Type(p.weight, "800");
    EXPECT_EQ(PreviewHandle(p.label), before) << "height \"" << height.substr(0, 20) << "\"";
  }
  // The 12 and 800 typed in the loop are still in their boxes, but the preview shows the width 9
  // and weight 700 of the last valid state.
  ExpectPreview(2, -22, 9, 700, "Courier New");

  // One valid height is enough to bring in the waiting width and weight too.
  Type(p.height, "-30");
  ExpectPreview(2, -30, 12, 800, "Courier New");
  const HFONT valid = PreviewHandle(p.label);
  // With the height valid again, a bad weight or width must block the refresh just as a bad height
  // did.
  Type(p.weight, "80 0");
  Type(p.width, "x");
  EXPECT_EQ(PreviewHandle(p.label), valid);
  ExpectPreview(2, -30, 12, 800, "Courier New");
}

// A face of fewer than two characters is previewed as MS Shell Dlg. A longer one is cut to 31,
// since LOGFONT's face name holds 32 characters including the terminating null.
struct FaceCase {
  const char* name;
  std::string typed;
  std::string previewed;
};
void PrintTo(const FaceCase& c, std::ostream* os) { *os << c.name; }

class PreviewFaceTest : public LivePreviewTest, public ::testing::WithParamInterface<FaceCase> {};

TEST_P(PreviewFaceTest, UsesTheFaceBoxText) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const FaceCase& c = GetParam();
  const Panel& p = kPanels[2];
  Type(p.faceBox, c.typed);
  ASSERT_EQ(Text(p.faceBox), c.typed);
  // The face typed above has not reached the preview yet; this edit of a number field makes it do
  // so.
  Type(p.weight, "650");
  ExpectPreview(3, -24, 10, 650, c.previewed);
  // What was typed stays in the box.
  EXPECT_EQ(Text(p.faceBox), c.typed);
}

INSTANTIATE_TEST_SUITE_P(
    Faces, PreviewFaceTest,
    ::testing::Values(FaceCase{"Empty", "", "MS Shell Dlg"}, FaceCase{"OneCharacter", "X", "MS Shell Dlg"},
                      FaceCase{"TwoCharacters", "Ab", "Ab"},
                      FaceCase{"ThirtyOne", std::string(31, 'q'), std::string(31, 'q')},
                      FaceCase{"ThirtyTwoCutTo31", "abcdefghijklmnopqrstuvwxyz012345", "abcdefghijklmnopqrstuvwxyz01234"},
                      FaceCase{"FortyCutTo31", std::string(40, 'w'), std::string(31, 'w')}),
    [](const auto& info) { return std::string(info.param.name); });

// Choosing from the list with real input: FaceChoiceInputTest.cpp.

TEST_F(LivePreviewTest, TypingIntoTheFaceBoxDoesNotRefresh) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const Panel& p = kPanels[0];
  const HFONT before = PreviewHandle(p.label);
  Type(p.faceBox, "Arial");
  for (int notification : {CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_KILLFOCUS, CBN_DROPDOWN}) SendCommand(p.faceBox, notification);
  EXPECT_EQ(PreviewHandle(p.label), before);
  // Other notifications from a number field do not refresh either.
  for (int notification : {EN_SETFOCUS, EN_KILLFOCUS, EN_UPDATE}) SendCommand(p.weight, notification);
  EXPECT_EQ(PreviewHandle(p.label), before);
  // The next edit of a number field takes the typed face.
  Type(p.width, "7");
  ExpectPreview(1, -20, 7, 400, "Arial");
}

// Each label holds one preview font at a time: a long run of edits leaves
// every font it replaced deleted.
TEST_F(LivePreviewTest, LongRunOfEditsDoesNotAccumulateFonts) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  // Taken once the window is open, so that only growth during the edits counts.
  const DWORD objectsBefore = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  std::vector<HFONT> seen;
  for (int i = 0; i < 400; ++i) {
    const Panel& p = kPanels[i % 4];
    Type(p.weight, std::to_string(100 + i));
    // The bad height stays in its box and blocks that preset's later edits until a valid one
    // replaces it. Preset 1 gets "bad" at i = 0, the weight typed at i = 4 shows nothing, and at i
    // = 8 the height -18 refreshes it again.
    if (i % 7 == 0) Type(p.height, "bad");  // no preview, no font
    if (i % 7 == 1) Type(p.height, std::to_string(-10 - i % 20));
    // The max keeps the remainder from dividing by zero where the face list is empty.
    if (i % 11 == 0) Choose(p.faceBox, i % std::max(1, ItemCount(p.faceBox)));
    seen.push_back(PreviewHandle(p.label));
  }
  std::set<HFONT> current;
  for (const Panel& p : kPanels) current.insert(PreviewHandle(p.label));
  int alive = 0;
  // GetObjectType gives 0 for a handle that no longer names an object. Fonts still shown by a
  // label are left out, as they must exist.
  for (HFONT f : std::set<HFONT>(seen.begin(), seen.end()))
    if (current.count(f) == 0 && GetObjectType(f) != 0) ++alive;
  EXPECT_EQ(alive, 0) << "replaced preview fonts still exist";

  const DWORD objectsAfter = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (objectsBefore == 0 && objectsAfter == 0) {
    std::cout << "GetGuiResources reports nothing here (Wine); the handle check above stands in for it\n";
  } else {
    EXPECT_LE(objectsAfter, objectsBefore + 8) << "GDI objects grew over the run";
  }
}

}  // namespace
