// What a host start costs the plug-in: ReaperPluginEntry of the real DLL in
// the stand-in host, from its call to its return, with a complete settings
// file present (and 0, 16 or 64 other threads in the process, which the hook's
// installation holds still), with no file and with a partial one. The entry
// runs once per process (it installs the hook and pins the module), so every
// sample is a fresh child process of this program; the figure is the median.
// Beside it, what one profile read and one unchanged profile write cost here.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "EarlierSettingsFile.h"
#include "ChildOutput.h"
#include "SettingsFiles.h"
#include "StandInHost.h"

namespace {

using bench::Seconds;

// A file of an older release or edited by hand: most keys missing.
const char kPartialFile[] = "[Default]\r\nMode=0\r\nFace=Tahoma\r\n[1]\r\nHeight=-10\r\n";

struct Scenario {
  const char* name;   // the figure's name
  const char* file;   // null: no settings file at all
  int otherThreads;
};

const Scenario kScenarios[] = {
    {"ReaperPluginEntry, complete settings file, 0 other threads", bench::kCompleteSettingsFile, 0},
    {"ReaperPluginEntry, complete settings file, 16 other threads", bench::kCompleteSettingsFile, 16},
    {"ReaperPluginEntry, complete settings file, 64 other threads", bench::kCompleteSettingsFile, 64},
    {"ReaperPluginEntry, no settings file, 0 other threads", nullptr, 0},
    {"ReaperPluginEntry, partial settings file, 0 other threads", kPartialFile, 0},
};
constexpr int kSamples = 9;

HANDLE idle = nullptr;
DWORD WINAPI IdleThread(LPVOID ready) {
  ReleaseSemaphore(static_cast<HANDLE>(ready), 1, nullptr);
  WaitForSingleObject(idle, INFINITE);
  return 0;
}

// One sample, in a process of its own: prints the entry's milliseconds.
int RunChild(const Scenario& scenario) {
  bench::PutEarlierSettingsFile(scenario.file);
  idle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE ready = CreateSemaphoreW(nullptr, 0, scenario.otherThreads + 1, nullptr);
  for (int i = 0; i < scenario.otherThreads; ++i) CloseHandle(CreateThread(nullptr, 0, IdleThread, ready, 0, nullptr));
  for (int i = 0; i < scenario.otherThreads; ++i) WaitForSingleObject(ready, INFINITE);

  testhost::StandInHost host;
  const HMODULE module = LoadLibraryW((testhost::ProgramFolder() + GLINTWORK_DLL_FILE).c_str());
  const auto entry =
      reinterpret_cast<testhost::EntryFn>(reinterpret_cast<void*>(GetProcAddress(module, "ReaperPluginEntry")));
  if (entry == nullptr) return 2;
  host.FillRecord();
  const double start = Seconds();
  const int loaded = entry(module, &host.record());
  const double elapsed = Seconds() - start;
  std::printf("%.3f\n", elapsed * 1e3);
  std::fflush(stdout);
  SetEvent(idle);
  return loaded == 1 ? 0 : 3;
}

// Runs this program as a child for one sample; negative when it failed.
double Sample(int scenario) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  DWORD code = 0;
  const std::string text =
      testsupport::RunForOutput(L"\"" + std::wstring(self) + L"\" --child " + std::to_wstring(scenario), code);
  if (code != 0) return -1;
  return text.empty() ? -1 : std::atof(text.c_str());
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The profile functions on the complete file, in this process: one read of a
// number, one read of a whole section, and one write of the value the key
// already holds. A start-up with the file complete makes 21 reads of keys and
// 5 of sections.
void PrintProfileCosts() {
  bench::PutEarlierSettingsFile(bench::kCompleteSettingsFile);
  const std::string path = testsupport::SettingsFile();
  constexpr int kCalls = 200;
  volatile UINT sink = 0;
  double start = Seconds();
  for (int i = 0; i < kCalls; ++i) sink = sink + GetPrivateProfileIntA("3", "Width", 0, path.c_str());
  bench::PrintFigure("GetPrivateProfileIntA, complete settings file", (Seconds() - start) * 1e3 / kCalls, "ms/call");
  char section[4096];
  start = Seconds();
  for (int i = 0; i < kCalls; ++i) sink = sink + GetPrivateProfileSectionA("3", section, sizeof section, path.c_str());
  bench::PrintFigure("GetPrivateProfileSectionA, complete settings file", (Seconds() - start) * 1e3 / kCalls,
                     "ms/call");
  start = Seconds();
  for (int i = 0; i < kCalls; ++i) WritePrivateProfileStringA("3", "Width", "14", path.c_str());
  bench::PrintFigure("WritePrivateProfileStringA, value unchanged", (Seconds() - start) * 1e3 / kCalls, "ms/call");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
    const int scenario = std::atoi(argv[2]);
    if (scenario < 0 || scenario >= int(std::size(kScenarios))) return 2;
    return RunChild(kScenarios[scenario]);
  }

  int failures = 0;
  for (int s = 0; s < int(std::size(kScenarios)); ++s) {
    std::vector<double> samples;
    for (int i = 0; i < kSamples; ++i) {
      const double ms = Sample(s);
      if (ms < 0) {
        ++failures;
        continue;
      }
      samples.push_back(ms);
    }
    if (!samples.empty()) bench::PrintFigure(kScenarios[s].name, Median(samples), "ms");
  }
  PrintProfileCosts();
  testsupport::RemoveSettings();
  if (failures != 0) std::fprintf(stderr, "%d samples failed\n", failures);
  return failures == 0 ? 0 : 1;
}
