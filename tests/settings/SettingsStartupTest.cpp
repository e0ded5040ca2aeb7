// Start-up of the real DLL in the stand-in host reads settings.ini and writes
// it back at once; its errors show as boxes owned by the host's main window.
#include <gtest/gtest.h>

#include <windows.h>

#include "BoxWatcher.h"
#include "ImportPatch.h"
#include "SettingsFiles.h"
#include "SettingsTexts.h"
#include "StandInHost.h"

using settingstest::BuiltIn;
using settingstest::FileText;
using settingstest::Settings;
using testhost::StandInHost;
using testsupport::BoxWatcher;

namespace {

class StartupSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::RemoveSettings(); }
  void TearDown() override { testsupport::RemoveSettings(); }

  // Maps the DLL without starting it, so that its imports can be patched
  // before the host's load call runs the start-up.
  HMODULE MapPlugin() {
    HMODULE module = LoadLibraryW((testhost::ProgramFolder() + GLINTWORK_DLL_FILE).c_str());
    EXPECT_NE(module, nullptr);
    return module;
  }

  StandInHost host;
};

TEST_F(StartupSettingsTest, FirstStartCreatesBothFoldersAndTheFileOfBuiltInValues) {
  BoxWatcher boxes;
  ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1);
  EXPECT_NE(GetFileAttributesA(testsupport::HarrowfenFolder().c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_NE(GetFileAttributesA(testsupport::GlintworkFolder().c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(testsupport::ReadFile(testsupport::SettingsFile()), FileText(BuiltIn()));
  EXPECT_TRUE(boxes.Seen().empty());
}

}  // namespace
