/*
 * Runs helper processes against one settings file and judges what they leave in it. RunSharedFile
 * writes the user's settings and starts a thread for each writer and starter, which run helpers
 * through RunHelper, while a reader thread samples the file under the settings mutex and classes
 * each sample with Judge. Helpers report in lines of text that ReportValue and BoxCalls read back.
 * StuckHolder and FileHolder keep the mutex or the file busy for a test.
 */
#include "SharedFile.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>

#include "ChildOutput.h"
#include "SettingsFiles.h"
#include "StandInHost.h"
#include "settings/SettingsFileLock.h"

namespace sharetest {

using settingstest::Font;
using settingstest::Settings;

// The active font equals preset 2, so applying that preset leaves the values as they are. Judge
// takes a value that BuiltIn has for the same key as a fallback, so the two must differ key by
// key.
Settings UsersSettings() {
  return Settings{2,
                  {-19, 9, 500, "Verdana"},
                  {{{-9, 5, 300, "Arial"}, {-19, 9, 500, "Verdana"}, {-25, 12, 600, "Tahoma"}, {-31, 15, 700, "Courier New"}}}};
}

Settings WithPresetApplied(int n) {
  Settings s = UsersSettings();
  s.active = s.presets[n - 1];
  return s;
}

bool HoldsTheUsersValues(const std::string& text) {
  for (int n = 0; n <= 4; ++n)
    if (settingstest::CompareSections(text, n == 0 ? UsersSettings() : WithPresetApplied(n)).empty()) return true;
  return false;
}

std::wstring HelperPath(Arch arch) {
  const std::wstring name = L"settings_share_helper.exe";
  if (arch == Arch::Own) return testhost::ProgramFolder() + name;
  return testhost::ProgramFolder() + L"..\\..\\" GLINTWORK_OTHER_BUILD L"\\bin\\" + name;
}

bool HelperExists(Arch arch) { return GetFileAttributesW(HelperPath(arch).c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string RunHelper(Arch arch, const std::wstring& arguments, DWORD& exitCode) {
  return testsupport::RunForOutput(L"\"" + HelperPath(arch) + L"\" " + arguments, exitCode);
}

// Whole words are compared, so with "moves 2 moves_over_file 1" the key "moves" gives 2 and cannot
// match the longer word. The negative default lets callers tell an absent key from a count of 0.
double ReportValue(const std::string& report, const std::string& key, double missing) {
  std::istringstream in(report);
  std::string word;
  while (in >> word)
    if (word == key && in >> word) return std::atof(word.c_str());
  return missing;
}

std::vector<BoxCall> BoxCalls(const std::string& report) {
  std::vector<BoxCall> calls;
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string word, skip;
    if (!(in >> word) || word != "dll_box") continue;
    // "dll_box owner_main 1 caption_given 0 type 16 text 0045 0072" gives 1, 0, 16 and the text
    // "Er": skip takes each label, and the words after the last one are UTF-16 units in hex.
    BoxCall call;
    in >> skip >> call.ownerIsMain >> skip >> call.captionGiven >> skip >> call.type >> skip;
    while (in >> word) call.text.push_back(wchar_t(std::stoul(word, nullptr, 16)));
    calls.push_back(call);
  }
  return calls;
}

HelperRun::HelperRun(Arch arch, const std::wstring& arguments)
    : thread_([this, arch, arguments] { output_ = RunHelper(arch, arguments, exitCode_); }) {}

HelperRun::~HelperRun() {
  if (thread_.joinable()) thread_.join();
}

std::string HelperRun::Finish(DWORD& exitCode) {
  if (thread_.joinable()) thread_.join();
  exitCode = exitCode_;
  return output_;
}

NamedEvent::NamedEvent(const char* what) {
  static int made = 0;
  // In process 1234 the first event, made with "go", is Local\glintwork-test-1234-1-go. The
  // counter keeps two events with the same text apart.
  name_ = L"Local\\glintwork-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++made) + L"-";
  for (const char* c = what; *c != 0; ++c) name_.push_back(wchar_t(*c));
  handle_ = CreateEventW(nullptr, TRUE, FALSE, name_.c_str());
}

NamedEvent::~NamedEvent() { CloseHandle(handle_); }

// A mutex belongs to a thread, and its owner can take it again at once, so a separate thread must
// hold it to make the caller's thread wait too. The constructor returns once ready_ is set, or
// after 5 seconds.
StuckHolder::StuckHolder() {
  ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  thread_ = CreateThread(nullptr, 0, &Hold, this, 0, nullptr);
  WaitForSingleObject(ready_, 5000);
}

// May be called twice, as happens when the destructor follows an explicit call: the event stays
// set, and the handle of an ended thread stays signalled.
void StuckHolder::Release() {
  SetEvent(release_);
  WaitForSingleObject(thread_, 5000);
}

StuckHolder::~StuckHolder() {
  Release();
  CloseHandle(thread_);
  CloseHandle(ready_);
  CloseHandle(release_);
}

DWORD WINAPI StuckHolder::Hold(void* self) {
  auto* holder = static_cast<StuckHolder*>(self);
  const HANDLE lock = CreateMutexW(nullptr, FALSE, kSettingsLockName);
  WaitForSingleObject(lock, INFINITE);
  SetEvent(holder->ready_);
  WaitForSingleObject(holder->release_, INFINITE);
  ReleaseMutex(lock);
  CloseHandle(lock);
  return 0;
}

FileHolder::FileHolder(DWORD share)
    : file_(CreateFileW(testsupport::SettingsFileW().c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}

void FileHolder::Release() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
}

std::string SettingsFileText() {
  settingstest::ForgetCachedProfile(testsupport::SettingsFile());
  return testsupport::ReadFile(testsupport::SettingsFileW());
}

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// What one sample of the file shows.
enum class Sample { Whole, Torn, Factory, Duplicate };

// The first test that applies decides, so a section found twice is Duplicate even if it also holds
// a factory value. A lone [3] with Weight=0 is Factory, as the user's value there is 600. An empty
// text, which is also what a file that could not be opened gives, is Torn.
Sample Judge(const std::string& text) {
  if (HoldsTheUsersValues(text)) return Sample::Whole;
  const std::vector<settingstest::Section> sections = settingstest::ParseSections(text);
  for (size_t i = 0; i < sections.size(); ++i)
    for (size_t j = i + 1; j < sections.size(); ++j)
      if (!sections[i].name.empty() && Lower(sections[i].name) == Lower(sections[j].name)) return Sample::Duplicate;
  // A value that only a fallback or a factory preset gives.
  const Settings factory = settingstest::BuiltIn();
  for (const settingstest::Section& section : sections) {
    const std::string name = Lower(section.name);
    const Font* fallback = nullptr;
    if (name == "default") fallback = &factory.active;
    for (int n = 1; n <= 4; ++n)
      if (name == std::to_string(n)) fallback = &factory.presets[n - 1];
    if (fallback == nullptr) continue;
    for (const auto& [key, value] : section.keys) {
      const std::string k = Lower(key);
      if ((k == "height" && value == std::to_string(fallback->height)) ||
          (k == "width" && value == std::to_string(fallback->width)) ||
          (k == "weight" && value == std::to_string(fallback->weight)) || (k == "face" && value == fallback->face) ||
          (k == "mode" && name == "default" && value == "0"))
        return Sample::Factory;
    }
  }
  return Sample::Torn;
}

// The whole file, read while this process holds it as the plug-in does.
bool SampleFile(HANDLE lock, const std::wstring& path, std::string& text) {
  const DWORD waited = WaitForSingleObject(lock, 5000);
  // An abandoned mutex is owned by this thread as well, so the file is read and the mutex released
  // as usual.
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) return false;
  text.clear();
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    // Closed before the mutex is released, so that its next owner does not meet this handle on the
    // file.
    CloseHandle(file);
  }
  ReleaseMutex(lock);
  return true;
}

std::wstring DllArgument(const std::wstring& dll) { return dll.empty() ? L"" : L" --dll \"" + dll + L"\""; }

}  // namespace

RunResult RunSharedFile(const RunPlan& plan) {
  RunResult result;
  testsupport::RemoveSettings();
  CreateDirectoryA(testsupport::HarrowfenFolder().c_str(), nullptr);
  CreateDirectoryA(testsupport::GlintworkFolder().c_str(), nullptr);
  settingstest::ForgetCachedProfile(testsupport::SettingsFile());
  testsupport::WriteFile(testsupport::SettingsFile(), settingstest::FileText(UsersSettings()));
  const std::wstring path = testsupport::SettingsFileW();

  std::mutex gather;
  std::atomic<bool> stop{false};
  const HANDLE lock = CreateMutexW(nullptr, FALSE, kSettingsLockName);
  std::thread reader([&] {
    std::string text;
    while (!stop) {
      if (!SampleFile(lock, path, text)) continue;
      const Sample judged = Judge(text);
      std::lock_guard<std::mutex> hold(gather);
      ++result.samples;
      if (judged == Sample::Torn) ++result.tornSamples;
      if (judged == Sample::Factory) ++result.factorySamples;
      if (judged == Sample::Duplicate) ++result.duplicateSamples;
      Sleep(1);
    }
  });

  auto dllOf = [&](Arch arch) { return arch == Arch::Own ? plan.dllOwn : plan.dllOther; };
  std::vector<int> lastPresets;
  std::vector<std::thread> workers;
  for (const Arch arch : plan.writers) {
    // arch is copied, as the loop variable ends with its turn. The rest is used by reference,
    // which holds because the workers are joined before this function returns.
    workers.emplace_back([&, arch] {
      DWORD code = 0;
      const std::string report = RunHelper(
          arch,
          L"actions " + std::to_wstring(plan.milliseconds) + L" " + std::to_wstring(plan.actionPeriodMs) +
              DllArgument(dllOf(arch)),
          code);
      std::lock_guard<std::mutex> hold(gather);
      // A report without the word gives the default of -1, so a helper that ended with 0 but
      // reported no count is an error too.
      if (code != 0 || ReportValue(report, "actions") < 0) {
        result.errors.push_back("writer failed (" + std::to_string(code) + "): " + report);
        return;
      }
      result.actions += int(ReportValue(report, "actions"));
      lastPresets.push_back(int(ReportValue(report, "last")));
      result.longestWaitMs = std::max(result.longestWaitMs, ReportValue(report, "longest_wait_ms", 0));
    });
  }
  const DWORD end = GetTickCount() + plan.milliseconds;
  for (const Arch arch : plan.starters) {
    workers.emplace_back([&, arch] {
      // The signed difference stays right when the tick count wraps: with end at 0x10 and the
      // count at 0xFFFFFFF0 it is -32, so the loop goes on. A start-up under way at the end is
      // still finished and counted.
      while (int(GetTickCount() - end) < 0) {
        DWORD code = 0;
        const std::string report = RunHelper(arch, L"start" + DllArgument(dllOf(arch)), code);
        std::lock_guard<std::mutex> hold(gather);
        if (code != 0 || ReportValue(report, "fallbacks") < 0) {
          result.errors.push_back("start failed (" + std::to_string(code) + "): " + report);
          return;
        }
        ++result.starts;
        if (ReportValue(report, "fallbacks") > 0) ++result.startsWithFallback;
        result.startWrites += int(ReportValue(report, "writes"));
        result.longestWaitMs = std::max(result.longestWaitMs, ReportValue(report, "longest_wait_ms", 0));
      }
    });
  }
  // The reader is stopped only after the last worker, so that the samples cover the whole run, and
  // the mutex handle is closed once the reader no longer uses it.
  for (std::thread& worker : workers) worker.join();
  stop = true;
  reader.join();
  CloseHandle(lock);

  // Every writer's last save reached the file; the writers ended close
  // together, so the file holds the last action of one of them.
  settingstest::ForgetCachedProfile(testsupport::SettingsFile());
  const std::string final = testsupport::ReadFile(testsupport::SettingsFile());
  // Failure is assumed, then cleared by a match with any one writer's last preset. With no presets
  // gathered, the file must still hold the starting settings. The range test below drops the -1 of
  // a report without "last", which is no preset number.
  result.finalProblem = "the file ends with no writer's last action:\n" + final;
  if (lastPresets.empty() && settingstest::CompareSections(final, UsersSettings()).empty()) result.finalProblem.clear();
  for (const int n : lastPresets)
    if (n >= 1 && n <= 4 && settingstest::CompareSections(final, WithPresetApplied(n)).empty())
      result.finalProblem.clear();
  return result;
}

}  // namespace sharetest
