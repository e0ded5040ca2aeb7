// The entry's checks and its calls into the host, through the real DLL.
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "BoxWatcher.h"
#include "FailingMalloc.h"
#include "OwnProcess.h"
#include "SettingsFiles.h"
#include "StandInHost.h"

using testhost::StandInHost;

namespace {

const std::vector<std::string> kFunctionsInOrder = {"plugin_register", "Undo_BeginBlock", "Undo_EndBlock",
                                                    "Undo_OnStateChange"};

std::vector<std::string> HandlerKeys(const StandInHost& host) {
  std::vector<std::string> keys;
  for (const auto& c : host.CallsOf("registerByKey")) keys.push_back(c.key);
  return keys;
}

class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::RemoveSettings(); }
  StandInHost host;
};

TEST_F(EntryTest, GoodHostIsLookedUpInOrderAndGetsBothHandlers) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1) << "LoadLibrary error " << host.lastError;
  EXPECT_EQ(host.LookedUpNames(), kFunctionsInOrder);
  EXPECT_EQ(HandlerKeys(host), (std::vector<std::string>{"toggleaction", "hookcommand"}));
  EXPECT_NE(host.hookCommand, nullptr);
  EXPECT_NE(host.toggleAction, nullptr);
  // The handlers are registered before anything is asked of plugin_register.
  size_t lastHandler = 0, firstRegister = host.calls.size();
  for (size_t i = 0; i < host.calls.size(); ++i) {
    if (host.calls[i].what == "registerByKey") lastHandler = i;
    if (host.calls[i].what == "register" && firstRegister == host.calls.size()) firstRegister = i;
  }
  EXPECT_LT(lastHandler, firstRegister);
}

TEST_F(EntryTest, NullRecordGivesZeroAndTouchesNothing) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  // Before any load: the module is mapped, the entry called with null.
  HMODULE module = LoadLibraryW((testhost::ProgramFolder() + GLINTWORK_DLL_FILE).c_str());
  ASSERT_NE(module, nullptr);
  auto entry = reinterpret_cast<testhost::EntryFn>(reinterpret_cast<void*>(GetProcAddress(module, "ReaperPluginEntry")));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry(module, nullptr), 0);
  EXPECT_TRUE(host.calls.empty());
  EXPECT_FALSE(testsupport::FileExists(testsupport::HarrowfenFolder()));

  // After a good load: nothing more reaches the host.
  ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1);
  const size_t callsAfterLoad = host.calls.size();
  const std::string fileAfterLoad = testsupport::ReadFile(testsupport::SettingsFile());
  EXPECT_EQ(host.CallEntryWithNull(), 0);
  EXPECT_EQ(host.calls.size(), callsAfterLoad);
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), fileAfterLoad);
}

struct RefusedHost {
  const char* name;
  int32_t version;
  bool provideLookup;
  const char* missing;  // a host function the host lacks, or null
  std::vector<std::string> expectedLookups;
};

// Keeps CTest's test names readable.
void PrintTo(const RefusedHost& c, std::ostream* os) { *os << c.name; }

class RefusedHostTest : public ::testing::TestWithParam<RefusedHost> {
 protected:
  void SetUp() override { testsupport::RemoveSettings(); }
};

TEST_P(RefusedHostTest, GivesZeroAndRegistersNothing) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const RefusedHost& c = GetParam();
  StandInHost host;
  host.version = c.version;
  host.provideLookup = c.provideLookup;
  if (c.missing != nullptr) host.missingFunctions.insert(c.missing);
  EXPECT_EQ(host.Load(GLINTWORK_DLL_FILE), 0);
  EXPECT_EQ(host.LookedUpNames(), c.expectedLookups);
  EXPECT_TRUE(host.CallsOf("registerByKey").empty());
  EXPECT_TRUE(host.CallsOf("register").empty());
  // Nothing of the start-up ran: no settings file was read or written.
  EXPECT_FALSE(testsupport::FileExists(testsupport::HarrowfenFolder()));
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, RefusedHostTest,
    ::testing::Values(RefusedHost{"Version20D", 0x20D, true, nullptr, {}},
                      RefusedHost{"Version20F", 0x20F, true, nullptr, {}},
                      RefusedHost{"VersionZero", 0, true, nullptr, {}},
                      RefusedHost{"NoLookupFunction", 0x20E, false, nullptr, {}},
                      RefusedHost{"LacksUndoOnStateChange", 0x20E, true, "Undo_OnStateChange", kFunctionsInOrder},
                      RefusedHost{"LacksPluginRegister", 0x20E, true, "plugin_register", kFunctionsInOrder}),
    [](const auto& info) { return std::string(info.param.name); });

// Out of memory during start-up: no exception reaches the host. The
// plug-in's heap refuses its next allocation from a given point on: the entry
// call itself, or the Ctrl query with which the hook's installation begins.
SHORT WINAPI RefusingAfterCtrlQuery(int key) {
  if (key == VK_CONTROL) FailingMalloc::RefuseNext(1);
  return GetAsyncKeyState(key);
}

struct OutOfMemoryCase {
  const char* name;
  // Where the refusal starts: the entry call (the first allocation is the
  // settings path), or the hook's installation, whose first allocation is
  // for the process's threads (after the actions are registered).
  bool fromHookInstallation;
  size_t actionsRegistered;
};
void PrintTo(const OutOfMemoryCase& c, std::ostream* os) { *os << c.name; }

class OutOfMemoryStartTest : public ::testing::TestWithParam<OutOfMemoryCase> {
 protected:
  void SetUp() override { testsupport::RemoveSettings(); }
  void TearDown() override { testsupport::RemoveSettings(); }
};

TEST_P(OutOfMemoryStartTest, AnswersOneOnceTheHandlersAreRegistered) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  const OutOfMemoryCase& c = GetParam();
  // A file whose presets a start-up that read only part of it must not
  // write back over.
  CreateDirectoryA(testsupport::HarrowfenFolder().c_str(), nullptr);
  CreateDirectoryA(testsupport::GlintworkFolder().c_str(), nullptr);
  const std::string file =
      "[Default]\r\nMode=0\r\nHeight=-30\r\nWidth=0\r\nWeight=0\r\nFace=A face longer than fifteen\r\n"
      "[1]\r\nHeight=-31\r\nWidth=1\r\nWeight=100\r\nFace=Another long face name here\r\n";
  testsupport::WriteFile(testsupport::SettingsFile(), file);

  // Another thread, so that the hook's installation has one to gather.
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread other([stop] { WaitForSingleObject(stop, INFINITE); });

  HMODULE module = LoadLibraryW((testhost::ProgramFolder() + GLINTWORK_DLL_FILE).c_str());
  ASSERT_NE(module, nullptr);
  FailingMalloc heap(module);
  ASSERT_TRUE(heap.active()) << "the plug-in does not import malloc";
  ImportPatch ctrlQuery(module, "user32.dll", "GetAsyncKeyState", reinterpret_cast<void*>(&RefusingAfterCtrlQuery));
  ASSERT_TRUE(ctrlQuery.active());
  if (!c.fromHookInstallation) FailingMalloc::RefuseNext(1);

  StandInHost host;
  testsupport::BoxWatcher boxes;
  EXPECT_EQ(host.Load(GLINTWORK_DLL_FILE), 1);
  FailingMalloc::RefuseNext(0);
  EXPECT_GT(FailingMalloc::refused(), 0) << "no allocation failed: the case tests nothing";
  EXPECT_EQ(HandlerKeys(host), (std::vector<std::string>{"toggleaction", "hookcommand"}));
  EXPECT_EQ(host.actions.size(), c.actionsRegistered);
  EXPECT_TRUE(boxes.Seen().empty()) << "a message was shown";

  if (c.actionsRegistered == 0) {
    // The handlers answer, for nothing; the file is as it was.
    EXPECT_FALSE(host.RunCommand(StandInHost::kFirstCommandId));
    EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), file);
  } else {
    // Fully loaded: the actions work and save what the file held.
    EXPECT_TRUE(host.RunCommand(host.CommandIdOf("HFGW_1")));
    const std::string saved = testsupport::ReadFile(testsupport::SettingsFile());
    EXPECT_NE(saved.find("Face=Another long face name here"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Height=-31"), std::string::npos) << saved;
  }
  SetEvent(stop);
  other.join();
  CloseHandle(stop);
}

INSTANTIATE_TEST_SUITE_P(Points, OutOfMemoryStartTest,
                         ::testing::Values(OutOfMemoryCase{"FromTheEntryCall", false, 0},
                                           OutOfMemoryCase{"FromTheHookInstallation", true, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
