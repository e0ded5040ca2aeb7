#pragma once
// Host instances that share one settings.ini: processes of the helper program
// (settings_share_helper, either architecture) that load the real DLL in the
// stand-in host, each a start-up or a loop of preset actions, while a reader
// samples the file. What the tests of the shared file and the helper share.
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "SettingsTexts.h"

namespace sharetest {

// The user's own settings: no key holds its built-in fallback or a factory
// value, so that a value read as a fallback shows.
settingstest::Settings UsersSettings();
// The user's settings with preset n (1 to 4) applied.
settingstest::Settings WithPresetApplied(int n);
// Whether the text holds all 21 keys once each with the user's settings,
// before or after one of those presets was applied.
bool HoldsTheUsersValues(const std::string& text);

enum class Arch { Own, Other };

struct RunPlan {
  std::vector<Arch> writers;   // a process each, applying presets 1 to 4 in turn
  std::vector<Arch> starters;  // a stream each of start-ups, one process after another
  DWORD milliseconds = 3000;
  DWORD actionPeriodMs = 0;    // between two actions of a writer; 0: back to back
  // The DLL that each architecture's helpers load; empty: the one beside the helper.
  std::wstring dllOwn, dllOther;
};

struct RunResult {
  std::vector<std::string> errors;  // helpers that could not run or failed
  int actions = 0;
  int starts = 0;
  int startsWithFallback = 0;  // starts that read a key as its built-in fallback
  int startWrites = 0;         // keys that the starts wrote back
  int samples = 0;             // the reader's samples, each a whole step of the file's users
  int tornSamples = 0;         // not the 21 keys once each
  int factorySamples = 0;      // holding a factory or fallback value
  int duplicateSamples = 0;    // holding a section twice
  double longestWaitMs = 0;    // the longest wait of a helper's UI thread for the file
  std::string finalProblem;    // empty when the file ends with the values of an action that came last
};

// The helper of an architecture, and whether it is there (the other
// architecture's build may be missing).
std::wstring HelperPath(Arch arch);
bool HelperExists(Arch arch);

// Puts the user's settings in the file, runs the plan and gathers the figures.
RunResult RunSharedFile(const RunPlan& plan);

// Runs a helper with these arguments and gives its standard output ("" with
// exitCode set when it failed to start).
std::string RunHelper(Arch arch, const std::wstring& arguments, DWORD& exitCode);

// The helper's one-line reports: "key value key value ...".
double ReportValue(const std::string& report, const std::string& key, double missing = -1);

// The DLL's MessageBoxW calls, from the helper's "dll_box" lines.
struct BoxCall {
  int ownerIsMain = -1, captionGiven = -1;
  unsigned type = 0;
  std::wstring text;
};
std::vector<BoxCall> BoxCalls(const std::string& report);

// A helper running on a thread of its own while the test acts on the file.
class HelperRun {
 public:
  HelperRun(Arch arch, const std::wstring& arguments);
  ~HelperRun();
  HelperRun(const HelperRun&) = delete;
  HelperRun& operator=(const HelperRun&) = delete;
  // Waits for the helper's end and gives its output.
  std::string Finish(DWORD& exitCode);

 private:
  std::thread thread_;
  std::string output_;
  DWORD exitCode_ = DWORD(-1);
};

// A named event of the session, manual reset, that a helper's "@signal" and
// "@wait" steps meet by name; each name is this test process's own.
class NamedEvent {
 public:
  explicit NamedEvent(const char* what);
  ~NamedEvent();
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;
  const std::wstring& name() const { return name_; }
  void Set() const { SetEvent(handle_); }
  bool WaitFor(DWORD ms) const { return WaitForSingleObject(handle_, ms) == WAIT_OBJECT_0; }

 private:
  std::wstring name_;
  HANDLE handle_;
};

// Another instance that keeps the file longer than the user-interface thread
// may wait: a thread of this process holds the session mutex from its
// construction until Release.
class StuckHolder {
 public:
  StuckHolder();
  void Release();
  ~StuckHolder();
  StuckHolder(const StuckHolder&) = delete;
  StuckHolder& operator=(const StuckHolder&) = delete;

 private:
  static DWORD WINAPI Hold(void* self);
  HANDLE ready_, release_, thread_;
};

// Another program (a backup or sync tool, an editor) that holds settings.ini
// open with this sharing, from its construction until Release.
class FileHolder {
 public:
  explicit FileHolder(DWORD share);
  void Release();
  ~FileHolder() { Release(); }
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;
  bool holding() const { return file_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE file_;
};

// The settings file's bytes as they stand, by its UTF-16 path.
std::string SettingsFileText();

// A helper's whole run, and the end of one started earlier, each of which
// must end well (a failure of the calling case otherwise): its output. In
// SharedFileChecks.cpp, for the test programs alone.
std::string RunHelperToItsEnd(Arch arch, const std::wstring& arguments);
std::string FinishToItsEnd(HelperRun& run);
// Where the settings file differs from `expected`; empty when it does not.
std::string SettingsFileProblem(const settingstest::Settings& expected);

}  // namespace sharetest
