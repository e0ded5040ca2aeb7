// The checks that the tests which run helpers share: a helper's run must end
// well, and the file is compared with what the case expects.
#include <gtest/gtest.h>

#include "SharedFile.h"

namespace sharetest {

using settingstest::Settings;

std::string RunHelperToItsEnd(Arch arch, const std::wstring& arguments) {
  DWORD code = 0;
  const std::string report = RunHelper(arch, arguments, code);
  EXPECT_EQ(code, 0u) << report;
  return report;
}

std::string FinishToItsEnd(HelperRun& run) {
  DWORD code = 0;
  const std::string report = run.Finish(code);
  EXPECT_EQ(code, 0u) << report;
  return report;
}

std::string SettingsFileProblem(const Settings& expected) {
  return settingstest::CompareSections(SettingsFileText(), expected);
}

}  // namespace sharetest
