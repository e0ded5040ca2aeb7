// SAVE, APPLY and CANCEL of the real plug-in's settings window: what they
// store, what they write, the messages for fields that hold no whole number.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "MessageBoxASpy.h"
#include "OwnProcess.h"
#include "SettingsFiles.h"
#include "SettingsWindowDriver.h"

using namespace uitest;
using testsupport::BoxWatcher;
using testsupport::SeenBox;

namespace {

// What the test types into the four panels.
const FileFont kTyped[4] = {
    {-41, 1, 100, "Courier New"}, {-42, 2, 200, "Typed Face"}, {-43, 3, 800, ""}, {44, 4, 900, "X"}};
// The faces that reach the presets from those texts.
const char* const kStoredFaces[4] = {"Courier New", "Typed Face", "MS Shell Dlg", "MS Shell Dlg"};
const char* const kFieldNames[3] = {"Height", "Width", "Weight"};

int FieldId(int n, int field) {
  const Panel& p = kPanels[n - 1];
  return field == 0 ? p.height : field == 1 ? p.width : p.weight;
}

int32_t& FieldOf(FileFont& f, int field) { return field == 0 ? f.height : field == 1 ? f.width : f.weight; }

// Answers message boxes only, after noting them.
bool PressOk(const SeenBox& box) {
  if (!IsMessageBox(box)) return false;
  BoxWatcher::Press(box.window, IDOK);
  return true;
}

class SaveApplyTest : public SettingsCommandsTest {
 protected:
  void Start(const char* presetAction) {
    WriteSettings(SettingsWith(kTahomaPresets));
    Load();
    spy_ = std::make_unique<MessageBoxASpy>(host.module());
    ASSERT_TRUE(spy_->active()) << "the plug-in does not import MessageBoxA";
    if (presetAction != nullptr) RunAction(presetAction);
    OpenWindow();
    ASSERT_TRUE(WindowOpen());
  }

  void TypeAll() {
    for (int n = 1; n <= 4; ++n) {
      const Panel& p = kPanels[n - 1];
      Type(p.height, std::to_string(kTyped[n - 1].height));
      Type(p.width, std::to_string(kTyped[n - 1].width));
      Type(p.weight, std::to_string(kTyped[n - 1].weight));
      Type(p.faceBox, kTyped[n - 1].face);
    }
  }

  void TearDown() override {
    SettingsCommandsTest::TearDown();
    spy_.reset();
  }

  std::unique_ptr<MessageBoxASpy> spy_;

  FileFont Stored(int n) const {
    FileFont f = kTyped[n - 1];
    f.face = kStoredFaces[n - 1];
    return f;
  }

  // Every field and face box still holds what was typed; otherText, when
  // given, is what the field otherId holds instead.
  void ExpectControlsAsTyped(int otherId = 0, const std::string& otherText = "") {
    for (int n = 1; n <= 4; ++n) {
      EXPECT_EQ(Text(kPanels[n - 1].faceBox), kTyped[n - 1].face) << "preset " << n;
      for (int field = 0; field < 3; ++field) {
        const int id = FieldId(n, field);
        FileFont typed = kTyped[n - 1];
        EXPECT_EQ(Text(id), id == otherId ? otherText : std::to_string(FieldOf(typed, field))) << "field " << id;
      }
    }
  }
};

struct SaveCase {
  const char* name;
  int button;
  const char* presetAction;  // run before the window opens, or null
  int lastPreset;            // what that leaves in lastPreset
};
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class ValidSaveTest : public SaveApplyTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(ValidSaveTest, WritesThePresetsAndReappliesTheLastOne) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const SaveCase& c = GetParam();
  Start(c.presetAction);
  const FileFont activeBefore = FileActiveFont();
  TypeAll();
  Click(kBlocklistButton);

  BoxWatcher watcher(PressOk);
  Click(c.button);
  Sleep(100);
  EXPECT_TRUE(watcher.Seen().empty()) << "a message was shown";
  EXPECT_TRUE(spy_->calls().empty());

  for (int n = 1; n <= 4; ++n) EXPECT_EQ(FilePreset(n), Stored(n)) << "preset " << n;
  EXPECT_EQ(FileMode(), 2);
  EXPECT_EQ(FileActiveFont(), c.lastPreset != 0 ? Stored(c.lastPreset) : activeBefore);

  EXPECT_EQ(WindowOpen(), c.button == kApply);
  if (c.button == kApply) ExpectControlsAsTyped();  // no control is changed
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, ValidSaveTest,
    ::testing::Values(SaveCase{"SaveNoPresetApplied", kSave, nullptr, 0},
                      SaveCase{"SaveAfterPreset2", kSave, "HFGW_2", 2},
                      SaveCase{"ApplyNoPresetApplied", kApply, nullptr, 0},
                      SaveCase{"ApplyAfterPreset4", kApply, "HFGW_4", 4},
                      SaveCase{"ApplyAfterResetFontSize", kApply, "HFGW_RESET", 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct InvalidCase {
  const char* name;
  int button;
  int preset;
  int field;  // 0 height, 1 width, 2 weight
  std::string text;
};
void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.name; }

class InvalidFieldTest : public SaveApplyTest, public ::testing::WithParamInterface<InvalidCase> {};

TEST_P(InvalidFieldTest, ShowsThatFieldsMessageAndWritesNothing) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const InvalidCase& c = GetParam();
  Start("HFGW_1");
  TypeAll();
  Type(FieldId(c.preset, c.field), c.text);
  const std::string fileBefore = testsupport::ReadFile(testsupport::SettingsFile());

  BoxWatcher watcher(PressOk);
  Click(c.button);
  // The watcher notes a box just after answering it.
  ASSERT_TRUE(watcher.WaitFor(1));
  ASSERT_EQ(watcher.Seen().size(), 1u);
  const SeenBox box = watcher.Seen()[0];
  const std::string expected =
      "Invalid whole number for #" + std::to_string(c.preset) + " " + kFieldNames[c.field] + "!";
  EXPECT_EQ(box.text, Wide(expected));
  EXPECT_EQ(box.owner, host.mainWindow());
  EXPECT_TRUE(box.errorIcon());
  EXPECT_EQ(box.caption, L"Error");  // the system's default caption
  ASSERT_EQ(spy_->calls().size(), 1u);
  EXPECT_EQ(spy_->calls()[0].text, expected);
  EXPECT_EQ(spy_->calls()[0].owner, host.mainWindow());
  EXPECT_FALSE(spy_->calls()[0].captionGiven);
  EXPECT_EQ(spy_->calls()[0].type, UINT(MB_OK | MB_ICONERROR | MB_TOPMOST));

  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), fileBefore);
  EXPECT_TRUE(WindowOpen());
  ExpectControlsAsTyped(FieldId(c.preset, c.field), c.text);

  // The other eleven numbers and all four faces are in memory: the next save
  // from anywhere writes them, and activeFont was not re-applied.
  Click(kCancel);
  RunAction("HFGW_RESET");
  for (int n = 1; n <= 4; ++n) {
    FileFont expectedPreset = Stored(n);
    FileFont start = kTahomaPresets[n - 1];
    if (n == c.preset) FieldOf(expectedPreset, c.field) = FieldOf(start, c.field);
    EXPECT_EQ(FilePreset(n), expectedPreset) << "preset " << n;
  }
  EXPECT_EQ(FileActiveFont().face, "Tahoma");  // preset 1 as applied before the window opened
}

INSTANTIATE_TEST_SUITE_P(
    Fields, InvalidFieldTest,
    ::testing::Values(InvalidCase{"Save1Height", kSave, 1, 0, "abc"}, InvalidCase{"Save2Width", kSave, 2, 1, ""},
                      InvalidCase{"Save3Weight", kSave, 3, 2, "1.5"},
                      InvalidCase{"Save4Height", kSave, 4, 0, "2147483648"},
                      InvalidCase{"Apply1Weight", kApply, 1, 2, " 7"},
                      InvalidCase{"Apply4Width", kApply, 4, 1, "12345678901234567890"},
                      InvalidCase{"Save2HeightPageOfDigits", kSave, 2, 0, std::string(30000, '9')},
                      InvalidCase{"Apply1HeightZeroThenSign", kApply, 1, 0, "0-5"},
                      InvalidCase{"Save3WidthZerosThenSign", kSave, 3, 1, "00+7"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveApplyTest, EveryInvalidFieldGetsItsMessageInOrder) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  Start(nullptr);
  for (int n = 1; n <= 4; ++n)
    for (int field = 0; field < 3; ++field) Type(FieldId(n, field), "n/a");
  BoxWatcher watcher(PressOk);
  Click(kApply);
  ASSERT_TRUE(watcher.WaitFor(12));
  const auto seen = watcher.Seen();
  ASSERT_EQ(seen.size(), 12u);
  EXPECT_EQ(spy_->calls().size(), 12u);
  for (int n = 1; n <= 4; ++n)
    for (int field = 0; field < 3; ++field)
      EXPECT_EQ(seen[(n - 1) * 3 + field].text,
                Wide("Invalid whole number for #" + std::to_string(n) + " " + kFieldNames[field] + "!"));
  EXPECT_TRUE(WindowOpen());
}

// The settings window stays usable while a message is up; closing it then
// must not turn the remaining fields into errors or their faces into the
// fallback.
TEST_F(SaveApplyTest, WindowClosedWhileAMessageIsUpStopsTheSave) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  Start(nullptr);
  TypeAll();
  Type(kPanels[0].weight, "bad");
  const HWND settings = window();
  BoxWatcher watcher([settings](const SeenBox& box) {
    if (!IsMessageBox(box)) return false;
    PostMessageA(settings, WM_COMMAND, MAKEWPARAM(kCancel, BN_CLICKED), 0);
    for (int i = 0; i < 200 && IsWindow(settings); ++i) Sleep(10);
    BoxWatcher::Press(box.window, IDOK);
    return true;
  });
  Click(kSave);
  ASSERT_TRUE(watcher.WaitFor(1));
  EXPECT_EQ(watcher.Seen().size(), 1u);
  EXPECT_EQ(spy_->calls().size(), 1u);
  EXPECT_FALSE(WindowOpen());

  RunAction("HFGW_RESET");
  // Height and width were read before the window went away; the face was not.
  FileFont first = kTahomaPresets[0];
  first.height = kTyped[0].height;
  first.width = kTyped[0].width;
  EXPECT_EQ(FilePreset(1), first);
  for (int n = 2; n <= 4; ++n) EXPECT_EQ(FilePreset(n), kTahomaPresets[n - 1]) << "preset " << n;
}

struct CloseCase {
  const char* name;
  bool closeBox;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }
class CancelTest : public SaveApplyTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CancelTest, EndsTheWindowWithoutSavingOrAsking) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  Start(nullptr);
  TypeAll();
  const std::string fileBefore = testsupport::ReadFile(testsupport::SettingsFile());
  BoxWatcher watcher(PressOk);
  if (GetParam().closeBox)
    SendMessageA(window(), WM_SYSCOMMAND, SC_CLOSE, 0);
  else
    Click(kCancel);
  testhost::StandInHost::PumpMessages();
  Sleep(100);
  EXPECT_FALSE(WindowOpen());
  EXPECT_TRUE(watcher.Seen().empty());
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), fileBefore);
  // Typed fields are not stored: only SAVE and APPLY read them.
  RunAction("HFGW_RESET");
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(FilePreset(n), kTahomaPresets[n - 1]) << "preset " << n;
}

INSTANTIATE_TEST_SUITE_P(Ways, CancelTest,
                         ::testing::Values(CloseCase{"CancelButton", false}, CloseCase{"CloseBox", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Faces that the face boxes do not list: each box shows its face as text,
// and a save that only changes a number stores every face as it was.
TEST_F(SettingsCommandsTest, UnlistedFacesSurviveAnApplyOfOneNumber) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const FileFont presets[4] = {{-20, 8, 400, "No Font Has This Face"},
                               {-22, 9, 300, "MS Shell Dlg"},
                               {-24, 10, 500, "A face name that is forty characters long"},
                               {-26, 11, 600, "Tahoma"}};
  WriteSettings(SettingsWith(presets));
  Load();
  OpenWindow();
  ASSERT_TRUE(WindowOpen());
  for (int n = 1; n <= 4; ++n) {
    const Panel& p = kPanels[n - 1];
    const int listed = FindExact(p.faceBox, presets[n - 1].face);
    EXPECT_EQ(Text(p.faceBox), listed >= 0 ? ItemText(p.faceBox, listed) : presets[n - 1].face) << "preset " << n;
  }
  ASSERT_LT(FindExact(kPanels[0].faceBox, presets[0].face), 0);

  Type(kPanels[3].weight, "650");
  BoxWatcher watcher(PressOk);
  Click(kApply);
  EXPECT_TRUE(watcher.Seen().empty()) << "a message was shown";
  ASSERT_TRUE(WindowOpen());
  for (int n = 1; n <= 4; ++n) {
    FileFont expected = presets[n - 1];
    if (n == 4) expected.weight = 650;
    EXPECT_EQ(FilePreset(n), expected) << "preset " << n;
  }
}

// With no settings file every preset is the factory one, whose face the
// boxes show and a save stores.
TEST_F(SettingsCommandsTest, FactoryPresetsShowAndKeepMsShellDlg) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  Load();
  OpenWindow();
  ASSERT_TRUE(WindowOpen());
  for (const Panel& p : kPanels) EXPECT_EQ(Text(p.faceBox), "MS Shell Dlg") << "face box " << p.faceBox;
  Type(kPanels[0].height, "-9");
  Click(kSave);
  EXPECT_FALSE(WindowOpen());
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(FilePreset(n).face, "MS Shell Dlg") << "preset " << n;
  EXPECT_EQ(FilePreset(1).height, -9);
}

}  // namespace

namespace {

// Another instance saves while this window is open (a whole file put in
// place in one rename, as an instance saves). APPLY stores what the user
// typed and leaves every other value as the other instance saved it, and the
// fields the user did not touch then show the other instance's values.
TEST_F(SaveApplyTest, ApplyKeepsAnotherInstancesSaveAndShowsIt) {
  Start(nullptr);
  FileFont theirs[4] = {kTahomaPresets[0], kTahomaPresets[1], kTahomaPresets[2], kTahomaPresets[3]};
  theirs[1].height = -50;
  theirs[2].face = "Courier New";
  const std::string file = testsupport::SettingsFile();
  testsupport::WriteFile(file + ".theirs", SettingsWith(theirs, 2));
  ASSERT_TRUE(MoveFileExA((file + ".theirs").c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING));

  Type(kPanels[0].height, "-30");
  Click(kApply);

  FileFont expected[4] = {theirs[0], theirs[1], theirs[2], theirs[3]};
  expected[0].height = -30;
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str());  // read the file as it is on disk
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(FilePreset(n), expected[n - 1]) << "preset " << n;
  EXPECT_EQ(FileMode(), 2);
  EXPECT_EQ(Text(kPanels[0].height), "-30");
  EXPECT_EQ(Text(kPanels[1].height), "-50");
  EXPECT_EQ(Text(kPanels[2].faceBox), "Courier New");
  EXPECT_EQ(SendMessageA(Control(kBlocklistButton), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(Control(kNormalButton), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

}  // namespace
