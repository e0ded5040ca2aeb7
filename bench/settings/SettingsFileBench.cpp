// What the step across host instances costs: start-up's read and write-back
// of a complete settings.ini beside the same profile calls alone (no folder
// set-up, no lock, no copy); an action's save beside two floors, its four
// profile writes in place and the cheapest whole save (the file's new bytes
// written once to a new file, flushed and renamed over it), and the flush's
// part of that; the save again after another instance changed the file,
// which the step reads back first; the replace on its own (a copy moved over
// the file) beside writing the same bytes in place; and the lock on its own,
// taken and released with no other instance about. The plug-in's own code
// is linked in and run on the real file of the prefix's user.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "EarlierSettingsFile.h"
#include "SettingsFiles.h"
#include "settings/FontActions.h"
#include "settings/SettingsDisk.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsFileLock.h"

namespace {

using bench::Seconds;

// The median of several rounds of many calls, in ms a call; prepare runs
// before each call, untimed.
template <typename Prepare, typename Work>
double MedianMs(int calls, Prepare prepare, Work work) {
  std::vector<double> rounds;
  for (int round = 0; round < 7; ++round) {
    double timed = 0;
    for (int i = 0; i < calls; ++i) {
      prepare(i);
      const double start = Seconds();
      work(i);
      timed += Seconds() - start;
    }
    rounds.push_back(timed * 1e3 / calls);
  }
  std::sort(rounds.begin(), rounds.end());
  return rounds[rounds.size() / 2];
}

template <typename Work>
double MedianMs(int calls, Work work) {
  return MedianMs(calls, [](int) {}, [&](int) { work(); });
}

// Two works measured in turn, call by call: the median ms a call of each,
// and the median of the rounds' ratios of the first to the second.
struct Paired {
  double first, second, ratio;
};
template <typename First, typename Second>
Paired PairedMedianMs(int calls, First first, Second second) {
  std::vector<double> a, b, ratios;
  for (int round = 0; round < 15; ++round) {
    double timedA = 0, timedB = 0;
    for (int i = 0; i < calls; ++i) {
      double start = Seconds();
      first(i);
      timedA += Seconds() - start;
      start = Seconds();
      second(i);
      timedB += Seconds() - start;
    }
    a.push_back(timedA * 1e3 / calls);
    b.push_back(timedB * 1e3 / calls);
    ratios.push_back(timedA / timedB);
  }
  for (std::vector<double>* v : {&a, &b, &ratios}) std::sort(v->begin(), v->end());
  return Paired{a[a.size() / 2], b[b.size() / 2], ratios[ratios.size() / 2]};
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

// An action's save in place: "Set Font to #n" writes the four keys of the
// active font.
void ActionProfileCalls(const wchar_t* path, int n) {
  WritePrivateProfileStringW(L"Default", L"Height", n == 1 ? L"-8" : L"-21", path);
  WritePrivateProfileStringW(L"Default", L"Width", n == 1 ? L"4" : L"11", path);
  WritePrivateProfileStringW(L"Default", L"Weight", L"0", path);
  WritePrivateProfileStringW(L"Default", L"Face", n == 1 ? L"MS Shell Dlg" : L"Tahoma", path);
}

// The 21 reads with which a step takes what another instance changed.
void ReadProfileCalls(const wchar_t* path) {
  volatile UINT sink = GetPrivateProfileIntW(L"Default", L"Mode", 0, path);
  wchar_t face[64];
  for (const wchar_t* s : kSections) {
    for (const wchar_t* key : kNumbers) sink = sink + GetPrivateProfileIntW(s, key, 0, path);
    sink = sink + GetPrivateProfileStringW(s, L"Face", L"MS Shell Dlg", face, 64, path);
  }
}

// Another instance's save: preset 3's height changes, a new time stamp and
// (every other time) a new size.
void ChangeFileAsAnotherInstance(const std::string& text, int i) {
  std::string changed = text;
  const size_t at = changed.find("Height=-27");
  changed.replace(at, 10, i % 2 == 0 ? "Height=-270" : "Height=-27");
  testsupport::WriteFile(testsupport::SettingsFile(), changed);
}

std::string ReadAll(const std::wstring& path) { return testsupport::ReadFile(path); }

void WriteInPlace(const std::wstring& path, const std::string& bytes) {
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

// The cheapest whole save: the new bytes written once to a new file beside
// the file, flushed (or not), and renamed over it. The flush's time alone is
// added to `flushMs`.
void WriteWhole(const std::wstring& path, const std::string& bytes, bool flush, double* flushMs = nullptr) {
  const std::wstring copy = path + L".tmp";
  const HANDLE file =
      CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  if (flush) {
    const double start = Seconds();
    FlushFileBuffers(file);
    if (flushMs != nullptr) *flushMs += (Seconds() - start) * 1e3;
  }
  CloseHandle(file);
  MoveFileExW(copy.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

}  // namespace

int main() {
  bench::PutEarlierSettingsFile(bench::kCompleteSettingsFile);
  const std::wstring path = testsupport::SettingsFileW();
  LoadAndWriteBackSettings();  // the values of the file, written back as they are
  bench::PutEarlierSettingsFile(bench::kCompleteSettingsFile);

  // Each start meets the file as a new instance does: it reads it all.
  bench::PrintFigure("settings_file_startup",
                     MedianMs(50, [](int) { DropSettingsWork(); }, [](int) { LoadAndWriteBackSettings(); }), "ms");
  bench::PrintFigure("settings_file_startup_floor", MedianMs(50, [&] { StartupProfileCalls(path.c_str()); }), "ms");

  // Presets 1 and 2 in turn, so that each save changes the active font.
  const auto action = [](int i) { ApplyPreset(i % 2 + 1); };
  const auto actionFloor = [&](int i) { ActionProfileCalls(path.c_str(), i % 2 + 1); };
  bench::PrintFigure("settings_file_save", MedianMs(20, [](int) {}, action), "ms");
  bench::PrintFigure("settings_file_save_floor", MedianMs(20, [](int) {}, actionFloor), "ms");
  // The cheapest whole save of the same bytes (presets 1 and 2 active, in
  // turn), to a file of its own beside settings.ini, measured in turn with
  // the save itself: a machine whose load changes meanwhile moves both alike.
  ApplyPreset(1);
  const std::string preset1 = ReadAll(path);
  ApplyPreset(2);
  const std::string preset2 = ReadAll(path);
  const std::wstring beside = path.substr(0, path.find_last_of(L'\\') + 1) + L"floor.ini";
  double flushMs = 0;
  const Paired whole = PairedMedianMs(
      20, action, [&](int i) { WriteWhole(beside, i % 2 == 0 ? preset1 : preset2, true, &flushMs); });
  bench::PrintFigure("settings_file_save_in_turn", whole.first, "ms");
  bench::PrintFigure("settings_file_save_whole_floor", whole.second, "ms");
  bench::PrintFigure("settings_file_save_over_whole_floor (goal 1.2)", whole.ratio, "x");
  bench::PrintFigure("settings_file_flush", flushMs / (15 * 20), "ms");
  bench::PrintFigure("settings_file_flush_floor (the whole save unflushed)", MedianMs(20, [](int) {}, [&](int i) {
                       WriteWhole(beside, i % 2 == 0 ? preset1 : preset2, false);
                     }), "ms");
  DeleteFileW(beside.c_str());
  bench::PutEarlierSettingsFile(bench::kCompleteSettingsFile);
  DropSettingsWork();
  LoadAndWriteBackSettings();

  // The same after another instance's save, untimed, before each one.
  const std::string text = ReadAll(path);
  const auto otherSave = [&](int i) { ChangeFileAsAnotherInstance(text, i); };
  bench::PrintFigure("settings_file_save_after_change", MedianMs(10, otherSave, action), "ms");
  bench::PrintFigure("settings_file_save_after_change_floor", MedianMs(10, otherSave, [&](int i) {
                       ReadProfileCalls(path.c_str());
                       actionFloor(i);
                     }), "ms");
  testsupport::WriteFile(testsupport::SettingsFile(), text);

  // The replace alone, beside putting the same bytes in place over the file.
  const std::wstring copy = path + L".tmp";
  const std::string bytes = ReadAll(path);
  bench::PrintFigure("settings_file_replace", MedianMs(20, [&] {
                       CopyFileW(path.c_str(), copy.c_str(), FALSE);
                       MoveFileExW(copy.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
                     }), "ms");
  bench::PrintFigure("settings_file_replace_floor", MedianMs(20, [&] { WriteInPlace(path, bytes); }), "ms");

  bench::PrintFigure("settings_file_lock", MedianMs(2000, [] { const SettingsFileLock lock; }) * 1e3, "us");
  testsupport::RemoveSettings();
  return 0;
}
