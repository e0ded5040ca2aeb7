// The six actions as the host sees them, through the real DLL: their
// registration, their dispatch inside undo blocks, and what they do to the
// settings file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OwnProcess.h"
#include "SettingsFiles.h"
#include "StandInHost.h"

using testhost::HostCall;
using testhost::StandInHost;

namespace {

struct ActionRow {
  const char* identifier;
  const char* description;
};

// The order counts: the registration tests compare row i with the action registered at place i.
const std::vector<ActionRow> kActions = {
    {"HFGW_GUI", "Harrowfen's Glintwork: Show Font Settings GUI"},
    {"HFGW_1", "Harrowfen's Glintwork: Set Font to #1"},
    {"HFGW_2", "Harrowfen's Glintwork: Set Font to #2"},
    {"HFGW_3", "Harrowfen's Glintwork: Set Font to #3"},
    {"HFGW_4", "Harrowfen's Glintwork: Set Font to #4"},
    {"HFGW_RESET", "Harrowfen's Glintwork: Reset Font Size"},
};

std::vector<HostCall> Registrations(const StandInHost& host) { return host.CallsOf("register"); }

// The undo calls made since call number `first`, as text.
std::vector<std::string> UndoTrace(const StandInHost& host, size_t first) {
  // Callers take host.calls.size() before a command and pass it as first, which leaves out what
  // the load and earlier commands did. A full block reads "begin", then "end", the description and
  // the flags, as in "end Harrowfen's Glintwork: Set Font to #2 -1".
  std::vector<std::string> out;
  for (size_t i = first; i < host.calls.size(); ++i) {
    const HostCall& c = host.calls[i];
    if (c.what == "Undo_BeginBlock") out.push_back("begin");
    if (c.what == "Undo_EndBlock") out.push_back("end " + c.text + " " + std::to_string(c.number));
    if (c.what == "Undo_OnStateChange") out.push_back("change " + c.text);
  }
  return out;
}

// The accelerator record as the host reads it from the "gaccel" payload.
struct SeenAccel {
  BYTE fVirt;
  WORD key;
  WORD cmd;
  const char* description;
};

// Copies from fixed offsets instead of using the plug-in's own type, so a shifted layout shows.
// ACCEL puts fVirt at 0, key at 2 and cmd at 4; its six bytes and the pointer's alignment put the
// description at 8.
SeenAccel ReadAccel(const void* payload) {
  const auto* bytes = static_cast<const unsigned char*>(payload);
  SeenAccel seen{};
  std::memcpy(&seen.fVirt, bytes + 0, 1);
  std::memcpy(&seen.key, bytes + 2, 2);
  std::memcpy(&seen.cmd, bytes + 4, 2);
  std::memcpy(&seen.description, bytes + 8, sizeof seen.description);
  return seen;
}

int ReadInt(const char* section, const char* key) {
  // The default 12345 marks a missing key, which a default of 0 would hide behind a real zero. The
  // function returns an unsigned value, and the cast brings a stored -21 back as -21.
  return static_cast<int>(GetPrivateProfileIntA(section, key, 12345, testsupport::SettingsFile().c_str()));
}
std::string ReadText(const char* section, const char* key) {
  char text[256];
  // The default tells a key that is absent from one that is there with no text.
  GetPrivateProfileStringA(section, key, "<missing>", text, sizeof text, testsupport::SettingsFile().c_str());
  return text;
}

struct StartCase {
  const char* name;
  // The id given to the first action; the others follow one by one.
  int firstId;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class RegistrationTest : public ::testing::TestWithParam<StartCase> {
 protected:
  // Without a settings file the DLL starts from its built-in settings, whatever an earlier test
  // wrote.
  void SetUp() override { testsupport::RemoveSettings(); }
  StandInHost host;
};

TEST_P(RegistrationTest, SixActionsInTableOrderEachWithItsAccelerator) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  // Has to precede Load, because the ids are handed out while the DLL loads.
  host.nextCommandId = GetParam().firstId;
  ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1) << "LoadLibrary error " << host.lastError;
  const std::vector<HostCall> calls = Registrations(host);
  // Two calls per action, twelve in all: the id request at the even place 2i, its accelerator at
  // the odd place after it.
  ASSERT_EQ(calls.size(), 2 * kActions.size());
  for (size_t i = 0; i < kActions.size(); ++i) {
    SCOPED_TRACE(kActions[i].identifier);
    const HostCall& idCall = calls[2 * i];
    const HostCall& accelCall = calls[2 * i + 1];
    EXPECT_EQ(idCall.key, "command_id");
    EXPECT_EQ(idCall.text, kActions[i].identifier);
    EXPECT_EQ(idCall.number, GetParam().firstId + static_cast<int>(i));
    ASSERT_EQ(accelCall.key, "gaccel");
    EXPECT_EQ(accelCall.text, kActions[i].description);
    // Read again after the load: the record stays where the host was told it is.
    const SeenAccel accel = ReadAccel(accelCall.payload);
    EXPECT_EQ(accel.fVirt, 0);
    EXPECT_EQ(accel.key, 0);
    // The accelerator's cmd has 16 bits, so a larger id is cut. Starting from 65533, the fourth
    // action gets 65536 and its cmd is 0.
    EXPECT_EQ(accel.cmd, idCall.number & 0xFFFF);
    ASSERT_NE(accel.description, nullptr);
    EXPECT_STREQ(accel.description, kActions[i].description);
    EXPECT_EQ(host.ToggleState(idCall.number), -1);  // none has a toggle state
  }
}

// The second start puts three ids up to 65535 and three above it, so one load shows both sides of
// the 16-bit limit.
INSTANTIATE_TEST_SUITE_P(Ids, RegistrationTest,
                         ::testing::Values(StartCase{"FromHostDefault", StandInHost::kFirstCommandId},
                                           StartCase{"Crossing65535", 65533}),
                         [](const auto& info) { return std::string(info.param.name); });

class ActionsTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::RemoveSettings(); }
  int IdOf(const char* identifier) const { return host.CommandIdOf(identifier); }
  StandInHost host;
};

// Meant to be called before Load: the DLL reads the file while it loads, and a later change would
// not reach it.
void WriteSettings(const std::string& content) {
  CreateDirectoryA(testsupport::HarrowfenFolder().c_str(), nullptr);
  CreateDirectoryA(testsupport::GlintworkFolder().c_str(), nullptr);
  testsupport::WriteFile(testsupport::SettingsFile(), content);
}

TEST_F(ActionsTest, HostThatRefusesIdsStillLoadsThePlugin) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  WriteSettings("[Default]\r\nMode=2\r\n");
  // Set before Load so that all six requests for an id are turned down.
  host.refusedKeys.insert("command_id");
  ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1);
  const std::vector<HostCall> calls = Registrations(host);
  ASSERT_EQ(calls.size(), kActions.size());  // no "gaccel" without an id
  for (size_t i = 0; i < kActions.size(); ++i) {
    EXPECT_EQ(calls[i].key, "command_id");
    EXPECT_EQ(calls[i].text, kActions[i].identifier);
  }
  // The settings were loaded (the mode came from the file) and written back
  // (the keys the file lacked are there now) all the same.
  EXPECT_EQ(ReadInt("Default", "Mode"), 2);
  // The file written above had no section "4", so this value can only have come from the save.
  EXPECT_EQ(ReadText("4", "Face"), "MS Shell Dlg");
  // Covers the six ids the host would have given, with one more below and two above.
  for (int id = StandInHost::kFirstCommandId - 1; id < StandInHost::kFirstCommandId + 8; ++id)
    EXPECT_FALSE(host.RunCommand(id)) << id;
  EXPECT_TRUE(UndoTrace(host, 0).empty());
}

TEST_F(ActionsTest, RefusedAcceleratorLeavesCmdZeroAndTheActionUnreachable) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  host.refusedKeys.insert("gaccel");
  ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1);
  const std::vector<HostCall> calls = Registrations(host);
  ASSERT_EQ(calls.size(), 2 * kActions.size());
  for (size_t i = 0; i < kActions.size(); ++i) {
    SCOPED_TRACE(kActions[i].identifier);
    EXPECT_EQ(ReadAccel(calls[2 * i + 1].payload).cmd, 0);
    // The host did hand out this id, yet the plug-in must not answer to it, since the accelerator
    // was refused.
    EXPECT_FALSE(host.RunCommand(calls[2 * i].number));
    EXPECT_EQ(host.ToggleState(calls[2 * i].number), -1);
  }
  // Six records now hold cmd 0. A lookup that went by cmd alone would run one of them for id 0.
  EXPECT_FALSE(host.RunCommand(0));
  EXPECT_TRUE(UndoTrace(host, 0).empty());
}

TEST_F(ActionsTest, EachActionRunsInsideAnUndoBlockNamedAfterIt) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1);
  for (const ActionRow& action : kActions) {
    SCOPED_TRACE(action.identifier);
    // Marks where this action's calls begin, so the trace holds nothing from the actions before
    // it.
    const size_t before = host.calls.size();
    EXPECT_TRUE(host.RunCommand(IdOf(action.identifier)));
    // The whole trace must be these two entries in this order: no second block and no separate
    // state change. The last figure is the block's flags, -1.
    EXPECT_EQ(UndoTrace(host, before), (std::vector<std::string>{"begin", std::string("end ") + action.description + " -1"}));
    // Running it again is accepted (the settings window hides again): nothing
    // of the first run was left in the guard.
    EXPECT_TRUE(host.RunCommand(IdOf(action.identifier)));
  }
}

TEST_F(ActionsTest, IdsThatAreNotTheActionsAreRefusedWithoutUndo) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1);
  const int first = IdOf("HFGW_GUI");
  const int last = IdOf("HFGW_RESET");
  // The ids form an unbroken run of six, which makes first - 1 and last + 1 the nearest ids
  // outside it.
  ASSERT_EQ(last - first, 5);
  const size_t before = host.calls.size();
  // 65536 + first has the same low 16 bits as the first action, so a dispatch that cut the id to a
  // WORD would run that action by mistake.
  for (int id : {0, -1, 1, first - 1, last + 1, 65536 + first, 40000000}) {
    EXPECT_FALSE(host.RunCommand(id)) << id;
    EXPECT_EQ(host.ToggleState(id), -1) << id;
  }
  // Stricter than an empty undo trace: a refused id may not cause a host call of any kind.
  EXPECT_EQ(host.calls.size(), before);
}

TEST_F(ActionsTest, IdAbove65535IsNeverDispatched) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  host.nextCommandId = 65533;  // HFGW_3 gets 65536, whose low 16 bits are 0
  ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1);
  ASSERT_EQ(IdOf("HFGW_3"), 65536);
  const size_t before = host.calls.size();
  // The ids 65536 to 65538 belong to HFGW_3, HFGW_4 and HFGW_RESET, and 0 to 2 are their low 16
  // bits. Neither form may start an action.
  for (int id : {65536, 65537, 65538, 0, 1, 2}) EXPECT_FALSE(host.RunCommand(id)) << id;
  EXPECT_TRUE(UndoTrace(host, before).empty());
  EXPECT_TRUE(host.RunCommand(IdOf("HFGW_2")));  // 65535 still runs
  EXPECT_EQ(UndoTrace(host, before),
            (std::vector<std::string>{"begin", "end Harrowfen's Glintwork: Set Font to #2 -1"}));
}

TEST_F(ActionsTest, SetFontTo2AfterStartUpMakesPreset2Active) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1);
  // The starting point must differ from the preset's height, or the -21 below would prove nothing.
  ASSERT_EQ(ReadInt("Default", "Height"), 0);
  ASSERT_TRUE(host.RunCommand(IdOf("HFGW_2")));
  EXPECT_EQ(ReadInt("Default", "Height"), -21);
  EXPECT_EQ(ReadInt("Default", "Width"), 11);
  EXPECT_EQ(ReadInt("Default", "Weight"), 0);
  EXPECT_EQ(ReadText("Default", "Face"), "MS Shell Dlg");
  EXPECT_EQ(ReadInt("Default", "Mode"), 0);
}

TEST_F(ActionsTest, ResetFontSizeAfterSetFontTo3KeepsTheFaceAndTheMode) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  // Preset 3 differs from the active font in every value, so each check below can tell the two
  // apart. Mode 2 is not the default, which shows whether the actions keep it.
  WriteSettings("[Default]\r\nMode=2\r\nHeight=-9\r\nWidth=5\r\nWeight=400\r\nFace=Tahoma\r\n"
                "[3]\r\nHeight=-27\r\nWidth=14\r\nWeight=700\r\nFace=Arial\r\n");
  ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1);

  ASSERT_TRUE(host.RunCommand(IdOf("HFGW_3")));
  EXPECT_EQ(ReadInt("Default", "Height"), -27);
  EXPECT_EQ(ReadInt("Default", "Width"), 14);
  EXPECT_EQ(ReadInt("Default", "Weight"), 700);
  EXPECT_EQ(ReadText("Default", "Face"), "Arial");
  // Choosing a preset replaces the font but not the mode.
  EXPECT_EQ(ReadInt("Default", "Mode"), 2);

  ASSERT_TRUE(host.RunCommand(IdOf("HFGW_RESET")));
  EXPECT_EQ(ReadInt("Default", "Height"), 0);
  EXPECT_EQ(ReadInt("Default", "Width"), 0);
  EXPECT_EQ(ReadInt("Default", "Weight"), 0);
  // The face stays the one that preset 3 made active; it neither returns to Tahoma nor falls back
  // to a default.
  EXPECT_EQ(ReadText("Default", "Face"), "Arial");
  EXPECT_EQ(ReadInt("Default", "Mode"), 2);
  // The preset itself is untouched.
  EXPECT_EQ(ReadInt("3", "Height"), -27);
  EXPECT_EQ(ReadText("3", "Face"), "Arial");
}

}  // namespace
