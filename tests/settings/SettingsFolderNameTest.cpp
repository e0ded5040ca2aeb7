// The local application-data folder under a name that the ANSI code page
// cannot spell (Cyrillic, CJK under code page 1252) or can (Latin-1): the
// settings file is made there, read back by the next start, and nothing is
// shown; where it cannot be made, box B shows the folder as the user reads it.
// "Local AppData" of the prefix's user is pointed at each folder for the test
// and put back after, for every process of the prefix sees it; the tests hold
// the settings lock like every test of the real settings file.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <sstream>

#include "SettingsFiles.h"
#include "SettingsTexts.h"
#include "SharedFile.h"

using settingstest::FileText;
using sharetest::Arch;

namespace {

const wchar_t kUserShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const wchar_t kValue[] = L"Local AppData";

// One registry value as it stood, to be put back.
class SavedValue {
 public:
  explicit SavedValue(const wchar_t* key) : key_(key) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key_, 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return;
    DWORD size = 0;
    if (RegQueryValueExW(k, kValue, nullptr, &type_, nullptr, &size) == ERROR_SUCCESS) {
      data_.resize(size);
      there_ = RegQueryValueExW(k, kValue, nullptr, &type_, data_.data(), &size) == ERROR_SUCCESS;
    }
    RegCloseKey(k);
  }
  void Set(DWORD type, const std::wstring& text) const {
    HKEY k = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key_, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr) != ERROR_SUCCESS)
      return;
    RegSetValueExW(k, kValue, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                   DWORD((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
  }
  void PutBack() const {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key_, 0, KEY_SET_VALUE, &k) != ERROR_SUCCESS) return;
    if (there_)
      RegSetValueExW(k, kValue, 0, type_, data_.data(), DWORD(data_.size()));
    else
      RegDeleteValueW(k, kValue);
    RegCloseKey(k);
  }

 private:
  const wchar_t* key_;
  DWORD type_ = REG_SZ;
  std::vector<BYTE> data_;
  bool there_ = false;
};

struct FolderName {
  const char* name;
  const wchar_t* user;  // the folder that stands for the user's profile
};
void PrintTo(const FolderName& c, std::ostream* os) { *os << c.name; }

// A helper's report of the boxes it saw: "box" and each text's UTF-16 units.
std::vector<std::wstring> BoxTexts(const std::string& report) {
  std::vector<std::wstring> texts;
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("box", 0) != 0) continue;
    std::istringstream units(line.substr(3));
    std::wstring text;
    std::string unit;
    while (units >> unit) text.push_back(wchar_t(std::strtoul(unit.c_str(), nullptr, 16)));
    texts.push_back(text);
  }
  return texts;
}

class FolderNameTest : public ::testing::TestWithParam<FolderName> {
 protected:
  void SetUp() override {
    root = testsupport::LocalAppDataW() + L"\\GlintworkFolderNames";
    ASSERT_GT(root.size(), 30u);
    testsupport::RemoveTree(root);
    local = root + L"\\" + GetParam().user + L"\\AppData\\Local";
    for (const std::wstring& folder : {root, root + L"\\" + GetParam().user, root + L"\\" + GetParam().user + L"\\AppData", local})
      ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << GetLastError();
    userShellFolders.Set(REG_EXPAND_SZ, local);
    shellFolders.Set(REG_SZ, local);
    ASSERT_EQ(testsupport::LocalAppDataW(), local);
    settingsFile = local + L"\\Harrowfen\\Glintwork\\settings.ini";
  }
  void TearDown() override {
    userShellFolders.PutBack();
    shellFolders.PutBack();
    testsupport::RemoveTree(root);
  }

  // A start of the DLL in the helper, then these actions.
  std::string Start(const std::wstring& actions) {
    DWORD code = 0;
    const std::string report = sharetest::RunHelper(Arch::Own, L"run " + actions, code);
    EXPECT_EQ(code, 0u) << report;
    return report;
  }

  const SavedValue userShellFolders{kUserShellFolders};
  const SavedValue shellFolders{kShellFolders};
  std::wstring root, local, settingsFile;
};

TEST_P(FolderNameTest, TheFileIsMadeThereAndTheNextStartReadsIt) {
  // The first start makes the folders and the file of the values at load.
  std::string report = Start(L"HFGW_3");
  EXPECT_EQ(sharetest::ReportValue(report, "boxes"), 0) << report;
  settingstest::Settings builtIn = settingstest::BuiltIn();
  builtIn.active = builtIn.presets[2];
  EXPECT_EQ(testsupport::ReadFile(settingsFile), FileText(builtIn));

  // The user's own values there: a start reads every one of them (it writes
  // nothing back), and "Set Font to #2" applies the user's preset 2.
  testsupport::WriteFile(settingsFile, FileText(sharetest::UsersSettings()));
  report = Start(L"HFGW_2");
  EXPECT_EQ(sharetest::ReportValue(report, "fallbacks"), 0) << report;
  EXPECT_EQ(sharetest::ReportValue(report, "writes"), 0) << report;
  EXPECT_EQ(sharetest::ReportValue(report, "boxes"), 0) << report;
  EXPECT_EQ(testsupport::ReadFile(settingsFile), FileText(sharetest::WithPresetApplied(2)));

  // And the next start reads what that one left.
  report = Start(L"");
  EXPECT_EQ(sharetest::ReportValue(report, "fallbacks"), 0) << report;
  EXPECT_EQ(sharetest::ReportValue(report, "writes"), 0) << report;
  EXPECT_EQ(sharetest::ReportValue(report, "boxes"), 0) << report;
}

// A plain file where the Harrowfen folder belongs: box B, with the path in
// the folder's own letters.
TEST_P(FolderNameTest, AFolderThatCannotBeMadeShowsItsRealPath) {
  const std::wstring harrowfen = local + L"\\Harrowfen";
  testsupport::WriteFile(harrowfen, "a plain file");
  const std::string report = Start(L"HFGW_1");
  const std::vector<std::wstring> boxes = BoxTexts(report);
  ASSERT_EQ(boxes.size(), 1u) << report;
  EXPECT_EQ(boxes[0], L"Error 183, Unable to get create settings directory " + harrowfen + L".  Settings cant be saved");
  EXPECT_EQ(testsupport::ReadFile(harrowfen), "a plain file");
}

INSTANTIATE_TEST_SUITE_P(Folders, FolderNameTest,
                         ::testing::Values(FolderName{"Cyrillic", L"\u0414\u043c\u0438\u0442\u0440\u0438\u0439"},
                                           FolderName{"Cjk", L"\u5c71\u7530\u592a\u90ce"},
                                           FolderName{"InsideTheCodePage", L"J\u00fcrgen"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
