// What the step across host instances costs: start-up's read and write-back
// of a complete settings.ini, and one save, each beside its floor, the same
// profile calls alone (no folder set-up, no lock); and the lock on its own,
// taken and released with no other instance about. The plug-in's own code is
// linked in and run on the real file of the prefix's user.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "EarlierSettingsFile.h"
#include "SettingsFiles.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsFileLock.h"

namespace {

using bench::Seconds;

// The median of several rounds of many calls, in ms a call.
template <typename Work>
double MedianMs(int calls, Work work) {
  std::vector<double> rounds;
  for (int round = 0; round < 7; ++round) {
    const double start = Seconds();
    for (int i = 0; i < calls; ++i) work();
    rounds.push_back((Seconds() - start) * 1e3 / calls);
  }
  std::sort(rounds.begin(), rounds.end());
  return rounds[rounds.size() / 2];
}

const wchar_t* const kSections[] = {L"Default", L"1", L"2", L"3", L"4"};
const wchar_t* const kNumbers[] = {L"Height", L"Width", L"Weight"};

// Start-up's profile calls on a complete file: the file's attributes, the 21
// reads, and the write-back's one read of each section (it writes nothing).
void StartupProfileCalls(const wchar_t* path) {
  volatile UINT sink = GetFileAttributesW(path);
  wchar_t face[64];
  static wchar_t section[4096];
  sink = sink + GetPrivateProfileIntW(L"Default", L"Mode", 0, path);
  for (const wchar_t* s : kSections) {
    for (const wchar_t* key : kNumbers) sink = sink + GetPrivateProfileIntW(s, key, 0, path);
    sink = sink + GetPrivateProfileStringW(s, L"Face", L"MS Shell Dlg", face, 64, path);
  }
  for (const wchar_t* s : kSections) sink = sink + GetPrivateProfileSectionW(s, section, 4096, path);
}

// A save's 21 writes.
void SaveProfileCalls(const wchar_t* path) {
  WritePrivateProfileStringW(L"Default", L"Mode", L"0", path);
  for (const wchar_t* s : kSections) {
    WritePrivateProfileStringW(s, L"Height", L"-21", path);
    WritePrivateProfileStringW(s, L"Width", L"11", path);
    WritePrivateProfileStringW(s, L"Weight", L"0", path);
    WritePrivateProfileStringW(s, L"Face", s[0] == L'2' || s[0] == L'D' ? L"Tahoma" : L"MS Shell Dlg", path);
  }
}

}  // namespace

int main() {
  bench::PutEarlierSettingsFile(bench::kCompleteSettingsFile);
  const std::wstring path = testsupport::SettingsFileW();
  LoadAndWriteBackSettings();  // the values of the file, written back as they are

  bench::PrintFigure("settings_file_startup", MedianMs(50, [] { LoadAndWriteBackSettings(); }), "ms");
  bench::PrintFigure("settings_file_startup_floor", MedianMs(50, [&] { StartupProfileCalls(path.c_str()); }), "ms");
  bench::PrintFigure("settings_file_save", MedianMs(10, [] { SaveSettings(); }), "ms");
  bench::PrintFigure("settings_file_save_floor", MedianMs(10, [&] { SaveProfileCalls(path.c_str()); }), "ms");
  bench::PrintFigure("settings_file_lock", MedianMs(2000, [] { const SettingsFileLock lock; }) * 1e3, "us");
  testsupport::RemoveSettings();
  return 0;
}
