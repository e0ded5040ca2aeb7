// The dispatch handlers and running an action, with actions of the test's
// own, against the stand-in host bound into the plug-in's code.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BoundHost.h"
#include "BoxWatcher.h"
#include "host/CommandRegistry.h"
#include "host/Dispatch.h"
#include "host/PointerList.h"
#include "host/RprLibException.h"

using testhost::HostCall;
using testhost::StandInHost;

namespace {

// What a test action does when it runs; set per action by the fixture.
struct TestAction {
  std::string name;
  std::function<void()> body;
  // Goes up before the body runs, so a run whose body throws is counted too.
  int runs = 0;
};

// Every test action's context is its TestAction.
void RunTestAction(int value, void* context) {
  auto* action = static_cast<TestAction*>(context);
  ++action->runs;
  // Logged before the body, so a nested run's entries come after this one in the host's call list.
  StandInHost::Current().calls.push_back({"action", action->name, "", value, nullptr});
  if (action->body) action->body();
}

// The calls that a run makes, by kind (and the action's name or the undo text).
std::vector<std::string> Trace(const std::vector<HostCall>& calls) {
  // Calls of other kinds are dropped, so an index into the trace need not match an index into the
  // raw call list. An Undo_EndBlock with text "A action" and number -1 becomes "end A action -1".
  std::vector<std::string> out;
  for (const HostCall& c : calls) {
    if (c.what == "action") out.push_back("action " + c.key);
    if (c.what == "Undo_BeginBlock") out.push_back("begin");
    if (c.what == "Undo_EndBlock") out.push_back("end " + c.text + " " + std::to_string(c.number));
    if (c.what == "Undo_OnStateChange") out.push_back("change " + c.text);
  }
  return out;
}

// Each Add appends one entry to all four vectors, so the back() of each belongs to the action
// added last and actions[0] to the first. Tests clear host.calls after registering, which leaves
// only the calls of the run under test.
class DispatchTest : public ::testing::Test {
 protected:
  // Registers an action named name; its description is "<name> action".
  int Add(const std::string& name, std::function<void()> body = nullptr) {
    auto* action = new TestAction{name, std::move(body)};
    actions.push_back(action);
    auto* command = new RprCommand();
    command->function = &RunTestAction;
    command->context = nullptr;  // the action does not own its TestAction
    // The strings live on the heap, so the c_str() pointers handed to RegisterAction stay valid
    // when the vectors grow.
    descriptions.push_back(new std::string(name + " action"));
    identifiers.push_back(new std::string("TEST_" + name));
    const int id = RegisterAction(descriptions.back()->c_str(), identifiers.back()->c_str(), command);
    // Context is set after registration so that the command never frees it.
    command->context = action;
    commands.push_back(command);
    return id;
  }
  CommandRecord* RecordOf(int id) { return FindRecord(id); }
  std::vector<HostCall> CallsFrom(size_t first) const {
    return std::vector<HostCall>(host.calls.begin() + static_cast<std::ptrdiff_t>(first), host.calls.end());
  }

  BoundHost host;
  std::vector<TestAction*> actions;
  std::vector<RprCommand*> commands;
  std::vector<std::string*> descriptions;
  std::vector<std::string*> identifiers;
};

// Calls through the hook handler with the command's flags left at their default, which must give
// an undo block closed with -1.
TEST_F(DispatchTest, RunsTheActionInsideAnUndoBlockNamedAfterIt) {
  const int id = Add("A");
  host.calls.clear();
  EXPECT_TRUE(OnHookCommand(id, 0));
  EXPECT_EQ(Trace(host.calls), (std::vector<std::string>{"begin", "action A", "end A action -1"}));
  // Index 1 of the raw list is the action only because the undo block's begin is the first call
  // logged.
  EXPECT_EQ(host.calls[1].number, 0);  // run with value 0
  EXPECT_EQ(RunGuard().count(), 0);
}

struct UndoCase {
  const char* name;
  // Copied into the command's undoFlags, and expected back as the last number of the trace when a
  // block is used.
  int32_t flags;
  std::vector<std::string> trace;
};

// GoogleTest finds this overload by argument type and prints the case's name instead of a dump of
// the struct's bytes.
void PrintTo(const UndoCase& c, std::ostream* os) { *os << c.name; }

class UndoFlagsTest : public DispatchTest, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(UndoFlagsTest, DecideTheUndoCalls) {
  const UndoCase& c = GetParam();
  const int id = Add("U");
  // Set after registration, so the test also relies on the flags being read when the action runs.
  commands.back()->undoFlags = c.flags;
  host.calls.clear();
  EXPECT_TRUE(OnHookCommand(id, 0));
  EXPECT_EQ(Trace(host.calls), c.trace);
}

// Flag 0 makes no undo call and 4 makes a single state change after the action. The values -1 and
// 2 open a block and are handed on unchanged to the call that ends it.
INSTANTIATE_TEST_SUITE_P(
    Flags, UndoFlagsTest,
    ::testing::Values(UndoCase{"None", 0, {"action U"}},
                      UndoCase{"PointAfterRun", 4, {"action U", "change U action"}},
                      UndoCase{"BlockMinusOne", -1, {"begin", "action U", "end U action -1"}},
                      UndoCase{"BlockOtherFlags", 2, {"begin", "action U", "end U action 2"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DispatchTest, IdsThatAreNotOursAreRefusedWithoutUndo) {
  Add("LOW");  // 40001
  // Leaves a gap from 40002 to 40009, so that ids between two registered ones can be tried as
  // well.
  host.nextCommandId = 40010;
  const int high = Add("HIGH");
  host.nextCommandId = 70000;  // above 65535: cmd keeps only 4464
  Add("BIG");
  host.calls.clear();

  // The list holds 40000 just below LOW, 40005 and 40009 inside the gap, and 40011 just above
  // HIGH. BIG is tried both as 70000 and as its low 16 bits, 70000 - 65536 = 4464, and neither may
  // reach it.
  for (int id : {0, -1, 1, 40000, 40005, 40009, 40011, 70000 & 0xFFFF, 70000, 70001, 65535 + 40001}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(OnHookCommand(id, 0));
    EXPECT_EQ(OnToggleAction(id), -1);
  }
  EXPECT_TRUE(host.calls.empty());
  for (TestAction* a : actions) EXPECT_EQ(a->runs, 0) << a->name;
  // An accepted call flips this flag, so false shows that the refusal came before the flip.
  EXPECT_FALSE(RecordOf(high)->toggled);
}

// The record has a run function and a command, and its registration is asserted to succeed, so an
// unknown id cannot be the cause of the refusal.
TEST_F(DispatchTest, RecordOutsideSectionZeroIsNotRun) {
  static int marker = 0;
  // Registered by address, so it is static and outlives the test body.
  static CommandRecord record{};
  record.identifier = "TEST_SECTION";
  record.description = "section";
  record.section = 32060;
  record.runFunction = &RunRecord;
  record.customActionFunction = &marker;
  record.command = new RprCommand();
  const int id = RegisterRecord(&record);
  ASSERT_NE(id, 0);
  host.calls.clear();
  EXPECT_FALSE(OnHookCommand(id, 0));
  EXPECT_TRUE(host.calls.empty());
  EXPECT_FALSE(record.toggled);
}

TEST_F(DispatchTest, NestedCallForARunningActionIsRefused) {
  // Declared before the bodies, which capture them by reference: each id is known only once its
  // Add returns, and no body runs until all three are set.
  int a = 0, b = 0, c = 0;
  std::vector<bool> nested;
  a = Add("A", [&] {
    nested.push_back(OnHookCommand(a, 0));  // A itself: refused
    nested.push_back(OnHookCommand(b, 0));  // B runs, nested
  });
  b = Add("B", [&] {
    nested.push_back(OnHookCommand(a, 0));  // A is still running: refused
    nested.push_back(OnHookCommand(b, 0));  // B itself: refused
    nested.push_back(OnHookCommand(c, 0));  // C runs
  });
  c = Add("C");
  host.calls.clear();

  EXPECT_TRUE(OnHookCommand(a, 0));
  // Results are stored as the calls return. A's call to itself comes first, then B's calls to A, B
  // and C, and last the true for B itself, which A stores only after B has finished.
  EXPECT_EQ(nested, (std::vector<bool>{false, false, false, true, true}));
  // The blocks nest like the calls, so the innermost action, C, closes its block first.
  EXPECT_EQ(Trace(host.calls), (std::vector<std::string>{"begin", "action A", "begin", "action B", "begin", "action C",
                                                          "end C action -1", "end B action -1", "end A action -1"}));
  EXPECT_EQ(RunGuard().count(), 0);
  // Each accepted call flipped its record once; the refused ones did not.
  EXPECT_TRUE(RecordOf(a)->toggled);
  EXPECT_TRUE(RecordOf(b)->toggled);
  EXPECT_TRUE(RecordOf(c)->toggled);
  EXPECT_EQ(actions[0]->runs, 1);
  EXPECT_EQ(actions[1]->runs, 1);
}

TEST_F(DispatchTest, GuardComparesIdentifierPointersNotText) {
  // Two actions whose identifiers read the same but lie apart.
  static const char kFirst[] = "TEST_SAME";
  // Two named arrays have two addresses, whereas two equal string literals might be merged into
  // one.
  static const char kSecond[] = "TEST_SAME";
  static TestAction second{"S2", nullptr};
  auto* secondCommand = new RprCommand();
  secondCommand->function = &RunTestAction;
  int secondId = 0;
  bool nestedRan = false;
  static TestAction first{"S1", nullptr};
  // Reads secondId when it runs, by which time the second action has been registered.
  first.body = [&] { nestedRan = OnHookCommand(secondId, 0); };
  auto* firstCommand = new RprCommand();
  firstCommand->function = &RunTestAction;
  const int firstId = RegisterAction("first", kFirst, firstCommand);
  firstCommand->context = &first;
  // The stand-in host hands one text one id, so the second comes from a fresh id.
  host.actions.clear();
  secondId = RegisterAction("second", kSecond, secondCommand);
  secondCommand->context = &second;
  ASSERT_NE(firstId, secondId);

  EXPECT_TRUE(OnHookCommand(firstId, 0));
  // A guard that compared the text would take the second action for the first, still running, and
  // refuse it.
  EXPECT_TRUE(nestedRan);
  firstCommand->context = nullptr;  // static objects: never freed
  secondCommand->context = nullptr;
}

// The flag starts out false, so three calls in a row give true, false, true.
TEST_F(DispatchTest, ToggledFlipsOnEveryAcceptedCall) {
  const int id = Add("T");
  CommandRecord* record = RecordOf(id);
  for (bool expected : {true, false, true}) {
    EXPECT_TRUE(OnHookCommand(id, 0));
    EXPECT_EQ(record->toggled, expected);
  }
}

struct RaisedCase {
  const char* name;
  // Used as the action's body, so the throw happens inside the undo block.
  std::function<void()> raise;
  bool boxShown;
  std::wstring caption;
  std::wstring text;  // the whole text, or empty to skip
  // Part of the text to look for, for cases that don't pin down the whole message; empty skips the
  // check.
  std::wstring textContains;
  bool errorIcon;
};

void PrintTo(const RaisedCase& c, std::ostream* os) { *os << c.name; }

class RaisedTest : public DispatchTest, public ::testing::WithParamInterface<RaisedCase> {};

// The handler must still answer true when the action throws: the exception stops there, the undo
// block is closed, the guard is released and the toggle flips as after a normal run.
TEST_P(RaisedTest, IsAbsorbedClosesTheBlockAndLeavesTheGuard) {
  const RaisedCase& c = GetParam();
  const int id = Add("R", c.raise);
  CommandRecord* record = RecordOf(id);
  // Which buttons the box offers, looked at while it is open.
  std::atomic<bool> hasOk{false}, hasCancel{false};
  // An open box holds up OnHookCommand, so the watcher has to answer it or the test would hang.
  // The buttons are looked up before OK is pressed, because the press closes the window.
  testsupport::BoxWatcher watcher([&](const testsupport::SeenBox& box) {
    hasOk = GetDlgItem(box.window, IDOK) != nullptr;
    hasCancel = GetDlgItem(box.window, IDCANCEL) != nullptr;
    testsupport::BoxWatcher::Press(box.window, IDOK);
    return true;
  });
  host.calls.clear();

  EXPECT_TRUE(OnHookCommand(id, 0));
  EXPECT_EQ(Trace(host.calls), (std::vector<std::string>{"begin", "action R", "end R action -1"}));
  EXPECT_EQ(RunGuard().count(), 0);
  EXPECT_TRUE(record->toggled);

  if (c.boxShown) {
    ASSERT_TRUE(watcher.WaitFor(1));
  } else {
    Sleep(300);  // a box would have blocked the run until the watcher answered it
  }
  const std::vector<testsupport::SeenBox> seen = watcher.Seen();
  // Fatal on a mismatch, since the checks below index seen[0].
  ASSERT_EQ(seen.size(), c.boxShown ? 1u : 0u);
  if (c.boxShown) {
    EXPECT_EQ(seen[0].caption, c.caption);
    if (!c.text.empty()) {
      EXPECT_EQ(seen[0].text, c.text);
    }
    if (!c.textContains.empty()) {
      EXPECT_NE(seen[0].text.find(c.textContains), std::wstring::npos) << seen[0].text;
    }
    EXPECT_EQ(seen[0].owner, host.mainWindow());
    EXPECT_EQ(seen[0].errorIcon(), c.errorIcon);
    EXPECT_EQ(seen[0].icon != nullptr, c.errorIcon);  // the message box has no icon at all
    EXPECT_TRUE(hasOk);
    EXPECT_FALSE(hasCancel);
  }

  // The guard let go: the action runs again.
  EXPECT_TRUE(OnHookCommand(id, 0));
  // The second run throws as well. Its count of 2 and the toggle back at false show that it was
  // accepted and not refused as still running.
  EXPECT_EQ(actions[0]->runs, 2);
  EXPECT_FALSE(record->toggled);
}

// Action code may derive its own error from RprLibException.
class CountedError : public RprLibException {
 public:
  // The text to be shown comes from the override, so it reaches the box only if the exception is
  // caught by reference; a copy of the base class would lose the override.
  CountedError() : RprLibException("", true) {}
  const char* message() const override { return "3 items could not be moved"; }
};

// The library's own errors show their bare message without an icon, and a false second argument
// suppresses the box. Other exceptions get the error icon and a text naming the action; the thrown
// int carries no message, so its text has only the name.
INSTANTIATE_TEST_SUITE_P(
    Errors, RaisedTest,
    ::testing::Values(
        RaisedCase{"LibErrorShown", [] { throw RprLibException("Nothing to do here"); }, true, L"sws_mbox",
                   L"Nothing to do here", L"", false},
        RaisedCase{"LibErrorSilent", [] { throw RprLibException("hidden", false); }, false, L"", L"", L"", false},
        RaisedCase{"DerivedLibError", [] { throw CountedError(); }, true, L"sws_mbox", L"3 items could not be moved",
                   L"", false},
        RaisedCase{"StdException", [] { throw std::runtime_error("disk on fire"); }, true, L"sws_mbox", L"",
                   L"\"R action\" failed: disk on fire", true},
        RaisedCase{"OtherThrownValue", [] { throw 42; }, true, L"sws_mbox", L"The action \"R action\" failed.", L"",
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

// The error is a silent one, so no box opens and no watcher is needed to close it.
TEST_F(DispatchTest, LibErrorWithFlagZeroStillMakesNoUndoCall) {
  const int id = Add("Z", [] { throw RprLibException("quiet", false); });
  commands.back()->undoFlags = 0;
  host.calls.clear();
  EXPECT_TRUE(OnHookCommand(id, 0));
  EXPECT_EQ(Trace(host.calls), (std::vector<std::string>{"action Z"}));
}

// A record with a toggle state, registered by hand.
int g_toggleState = 1;
// Globals, because a toggle-state function is a plain function pointer that cannot capture the
// ids. Zero means that there is no second record to ask about.
int g_otherToggleId = 0;
int g_selfToggleId = 0;
std::vector<int> g_nestedAnswers;

// Asks for its own state while that state is being worked out, which would recurse without end if
// the guard did not answer -1. The question about the other record must still get through.
int NestingToggleState(CommandRecord*) {
  g_nestedAnswers.push_back(OnToggleAction(g_selfToggleId));
  if (g_otherToggleId != 0) g_nestedAnswers.push_back(OnToggleAction(g_otherToggleId));
  return g_toggleState;
}
int PlainToggleState(CommandRecord*) { return 7; }

TEST_F(DispatchTest, ToggleStateComesFromTheRecordAndIsGuarded) {
  static CommandRecord nesting{};
  nesting.identifier = "TEST_TOGGLE";
  nesting.description = "toggle";
  nesting.runFunction = &RunRecord;
  nesting.command = new RprCommand();
  nesting.toggleStateFunction = &NestingToggleState;
  static CommandRecord plain{};
  plain.identifier = "TEST_PLAIN";
  plain.description = "plain";
  plain.runFunction = &RunRecord;
  plain.command = new RprCommand();
  plain.toggleStateFunction = &PlainToggleState;
  // Both ids must be set before the first query, because the callback reads them.
  g_selfToggleId = RegisterRecord(&nesting);
  g_otherToggleId = RegisterRecord(&plain);
  ASSERT_NE(g_selfToggleId, 0);
  ASSERT_NE(g_otherToggleId, 0);
  const int actionId = Add("NOSTATE");

  EXPECT_EQ(OnToggleAction(g_selfToggleId), 1);
  // The self-query is stored first and gives -1; the plain record's function then gives 7.
  EXPECT_EQ(g_nestedAnswers, (std::vector<int>{-1, 7}));
  EXPECT_EQ(ToggleGuard().count(), 0);
  EXPECT_EQ(OnToggleAction(actionId), -1);  // no toggle-state function
  EXPECT_FALSE(nesting.toggled);            // a query is not a run
}

// Uses the same section number as the record that the run handler refuses, yet the state is
// reported. The record has no run function and no command, so a query needs neither.
TEST_F(DispatchTest, ToggleQueryDoesNotLookAtTheSection) {
  static int marker = 0;
  static CommandRecord record{};
  record.identifier = "TEST_OTHER_SECTION";
  record.description = "elsewhere";
  record.section = 32060;
  record.customActionFunction = &marker;
  record.toggleStateFunction = &PlainToggleState;
  const int id = RegisterRecord(&record);
  ASSERT_NE(id, 0);
  EXPECT_EQ(OnToggleAction(id), 7);
}

}  // namespace
