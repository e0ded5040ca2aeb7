#pragma once
// The settings file as a host start finds it: written in an earlier session.
#include <windows.h>

#include "SettingsFiles.h"

namespace bench {

// As the plug-in leaves it after a start-up: all 21 keys.
inline constexpr char kCompleteSettingsFile[] =
    "[Default]\r\nMode=0\r\nHeight=-21\r\nWidth=11\r\nWeight=0\r\nFace=Tahoma\r\n"
    "[1]\r\nHeight=-8\r\nWidth=4\r\nWeight=0\r\nFace=MS Shell Dlg\r\n"
    "[2]\r\nHeight=-21\r\nWidth=11\r\nWeight=0\r\nFace=Tahoma\r\n"
    "[3]\r\nHeight=-27\r\nWidth=14\r\nWeight=0\r\nFace=MS Shell Dlg\r\n"
    "[4]\r\nHeight=-35\r\nWidth=17\r\nWeight=0\r\nFace=MS Shell Dlg\r\n";

// Removes the settings folders, then (content not null) writes the file with
// its time stamp an hour back, because Wine's profile functions parse a file
// written in the last two seconds again at every call.
inline void PutEarlierSettingsFile(const char* content) {
  testsupport::RemoveSettings();
  if (content == nullptr) return;
  CreateDirectoryA(testsupport::HarrowfenFolder().c_str(), nullptr);
  CreateDirectoryA(testsupport::GlintworkFolder().c_str(), nullptr);
  testsupport::WriteFile(testsupport::SettingsFile(), content);
  const HANDLE file = CreateFileA(testsupport::SettingsFile().c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER time{};
  time.LowPart = now.dwLowDateTime;
  time.HighPart = now.dwHighDateTime;
  time.QuadPart -= 3600ull * 10000000ull;
  const FILETIME earlier{time.LowPart, time.HighPart};
  SetFileTime(file, nullptr, nullptr, &earlier);
  CloseHandle(file);
}

}  // namespace bench
