#pragma once
// Runs the demo host headless (glintwork_demo --shots, as scripts/demo.sh
// does) into a fresh folder and reads back what it wrote.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>

#include "ChildReport.h"
#include "ChildStart.h"
#include "Picture.h"
#include "SettingsFiles.h"
#include "StandInHost.h"

namespace demotest {

inline std::string ReadAll(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh output folder per run, removed afterwards. Each case has a folder
// of its own: under Wine the first process that needs the desktop starts
// Wine's desktop process, which keeps that process's error output (the demo's
// output file, inherited) open for as long as this program runs.
class DemoRun : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::RemoveSettings();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    static int runs = 0;
    folder_ = std::wstring(temp) + L"glintwork-demo-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(++runs);
    CreateDirectoryW(folder_.c_str(), nullptr);
  }
  void TearDown() override {
    for (const wchar_t* name : {L"before.bmp", L"font2.bmp", L"font3.bmp", L"settings.bmp", L"output.txt"})
      DeleteFileW((folder_ + L"\\" + name).c_str());
    RemoveDirectoryW(folder_.c_str());
    testsupport::RemoveSettings();
  }

  // Runs glintwork_demo --shots into the folder; returns its exit code.
  DWORD RunDemo() {
    const std::wstring outputFile = folder_ + L"\\output.txt";
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE output = CreateFileW(outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherit,
                                CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(output, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = output;
    si.hStdError = output;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring command = L"\"" + testhost::ProgramFolder() + L"glintwork_demo.exe\" --shots \"" + folder_ + L"\"";
    PROCESS_INFORMATION pi{};
    DWORD error = 0;
    const bool started =
        testsupport::StartChild(L"the demo", nullptr, command.data(), true, 0, nullptr, si, pi, error);
    CloseHandle(output);
    if (!started) {
      ADD_FAILURE() << "could not start the demo, error " << error;
      return ~0u;
    }
    DWORD code = ~0u;
    if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) {
      TerminateProcess(pi.hProcess, 99);
      ADD_FAILURE() << "the demo did not finish within 60 s";
    }
    GetExitCodeProcess(pi.hProcess, &code);
    testsupport::ReportCrash(L"the demo (" + command + L")", code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    output_ = ReadAll(outputFile);
    return code;
  }

  testhost::Picture Load(const wchar_t* name) {
    testhost::Picture p;
    EXPECT_TRUE(testhost::ReadBmp(folder_ + L"\\" + name, p)) << "no picture\n"
                                                              << output_;
    return p;
  }

  std::wstring folder_;
  std::string output_;
};

}  // namespace demotest
