#include "settings/SettingsFile.h"

#include <string>
#include <utility>
#include <vector>

#include "settings/SettingsBoxes.h"
#include "settings/SettingsFileLock.h"

namespace {

// How often work that could not get the file is tried again.
constexpr UINT kRetryMs = 200;
// How long changes may wait for the file before the user is told.
constexpr DWORD kTellUserAfterMs = 5000;

// Saves may come from any thread (an extension that runs an action off the
// host's main thread), retries from the home thread's timer: one at a time.
// Never held while a box or the settings window's watcher runs.
SRWLOCK workLock = SRWLOCK_INIT;

class Working {
 public:
  Working() { AcquireSRWLockExclusive(&workLock); }
  ~Working() { ReleaseSRWLockExclusive(&workLock); }
  Working(const Working&) = delete;
  Working& operator=(const Working&) = delete;
};

struct PendingWork {
  bool load = false;    // memory has not met the file yet, and a load wants it to
  bool writes = false;  // changes, or start-up's write-back, wait to be written
  // Tried again by the timer; otherwise at the next save (a read-only file
  // or folder, a folder in the file's place: waiting alone cannot help).
  bool timed = false;
  // Actions made meanwhile on memory alone, made again on the file's presets.
  std::vector<SettingsEdit> edits;
  DWORD since = 0;  // when the work first failed
  // The user is told once, when tellAt comes, with the latest reason.
  bool tell = false;
  bool told = false;
  DWORD tellAt = 0;
  SettingsStepEnd end = SettingsStepEnd::Done;
  DWORD error = ERROR_SUCCESS;
  std::wstring file;

  bool any() const { return load || writes; }
};

PendingWork pending;
SettingsTakenWatcher takenWatcher = nullptr;
// Keys taken from the file that the watcher has not been shown yet.
StoredKeySet toShow;
// The thread that loaded the plug-in: it has the host's message loop, and
// every retry, box and call of the watcher runs on it.
DWORD homeThread = 0;
UINT_PTR timer = 0;  // a timer of the home thread
HHOOK handOver = nullptr;

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
LRESULT CALLBACK TakeOver(int code, WPARAM wParam, LPARAM lParam);

bool OnHomeThread() { return GetCurrentThreadId() == homeThread; }

bool WantTimer() {
  // While the settings window is open it follows other instances' writes.
  const bool follow = takenWatcher != nullptr && SettingsPathUsable() && SettingsLedgerOpen();
  return (pending.any() && pending.timed) || (pending.tell && !pending.told) || toShow.any() || follow;
}

// Starts or stops the home thread's timer as the work needs it. Another
// thread cannot set a timer of the home thread: it has the home thread do it
// as that thread takes its next message.
void UpdateTimer() {
  const bool want = WantTimer();
  if (!OnHomeThread()) {
    if (!want || timer != 0) return;
    if (handOver == nullptr) handOver = SetWindowsHookExW(WH_GETMESSAGE, TakeOver, nullptr, homeThread);
    PostThreadMessageW(homeThread, WM_NULL, 0, 0);
    return;
  }
  if (want && timer == 0) timer = SetTimer(nullptr, 0, kRetryMs, Tick);
  if (!want && timer != 0) {
    KillTimer(nullptr, timer);
    timer = 0;
  }
}

void StopTimer() {
  if (timer != 0 && OnHomeThread()) KillTimer(nullptr, timer);
  timer = 0;
  if (handOver != nullptr) UnhookWindowsHookEx(handOver);
  handOver = nullptr;
}

LRESULT CALLBACK TakeOver(int code, WPARAM wParam, LPARAM lParam) {
  {
    const Working working;
    if (handOver != nullptr) UnhookWindowsHookEx(handOver);
    handOver = nullptr;
    UpdateTimer();
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// What an operation leaves to do once the work lock is let go, on the home
// thread: a box (whose own message loop runs the timer meanwhile), and the
// settings window's watcher, which changes its controls.
struct Afterwards {
  bool box = false;
  SettingsStepEnd end = SettingsStepEnd::Done;
  DWORD error = ERROR_SUCCESS;
  std::wstring file;
  SettingsTakenWatcher watcher = nullptr;
  StoredKeySet taken;

  void Run() const {
    if (box) {
      switch (end) {
        case SettingsStepEnd::Busy:
        case SettingsStepEnd::Held: ShowFileHeldError(error, file); break;
        case SettingsStepEnd::NoRoom: ShowNoRoomError(error, file); break;
        case SettingsStepEnd::ReadOnlyFile: ShowReadOnlyFileError(error, file); break;
        case SettingsStepEnd::ReadOnlyFolder: ShowReadOnlyFolderError(error, file); break;
        case SettingsStepEnd::NotAFile: ShowNotAFileError(error, file); break;
        default: ShowWriteFailedError(error, file); break;
      }
    }
    if (taken.any() && watcher != nullptr) watcher(taken);
  }
};

Afterwards TakeAfterwards() {
  Afterwards after;
  if (!OnHomeThread()) return after;
  if (pending.tell && !pending.told && static_cast<int>(GetTickCount() - pending.tellAt) >= 0) {
    // Told once; the box's own message loop goes on trying meanwhile.
    pending.told = true;
    after.box = true;
    after.end = pending.end;
    after.error = pending.error;
    after.file = pending.file;
  }
  after.watcher = takenWatcher;
  after.taken = toShow;
  toShow.reset();
  return after;
}

void AddEdit(std::vector<SettingsEdit>& edits, const SettingsEdit& edit) {
  if (SetsWholeActiveFont(edit)) edits.clear();
  edits.push_back(edit);
}

struct StepPlan {
  DWORD waitMs;
  bool keepChanges;
  bool complete;
  bool start;
  bool look = false;
};

// The retry of work that waits: keeps this instance's changes, and writes
// the file whole when writes wait.
StepPlan PendingPlan(DWORD waitMs) { return StepPlan{waitMs, true, pending.writes, false}; }

// Runs one step for memory with the work that waits, and keeps what it could
// not do waiting. `edit`, when given, is made in any case.
SettingsStepReport Step(const StepPlan& plan, const SettingsEdit* edit) {
  std::vector<SettingsEdit> edits = pending.edits;
  if (edit != nullptr) AddEdit(edits, *edit);
  StoredSettings memory = SettingsInMemory();
  SettingsStepRequest request;
  request.waitMs = plan.waitMs;
  request.keepChanges = plan.keepChanges || pending.any();
  request.complete = plan.complete || pending.writes;
  request.edits = &edits;
  request.start = plan.start;
  request.look = plan.look;
  const SettingsStepReport report = RunSettingsStep(SettingsPath, memory, request);
  if (!report.merged && edit != nullptr) {
    MakeSettingsEdit(*edit, memory);
    StampSettingsChanges(memory, edit->stamp);
  }
  PutSettingsInMemory(memory);
  if (report.end == SettingsStepEnd::Done) {
    if (!plan.look) pending = PendingWork{};
  } else {
    pending.edits = std::move(edits);
  }
  toShow |= report.takenFromFile;
  return report;
}

// Work that failed waits: tried again by the timer where waiting can help,
// at the next save where it cannot; the user is told once, at once where
// waiting cannot help, after 5 s otherwise, and only when changes of theirs
// wait (a folder in the file's place is told in any case).
void KeepWaiting(const SettingsStepReport& report) {
  const DWORD now = GetTickCount();
  if (pending.since == 0) pending.since = now | 1;
  const bool waitingHelps = report.end == SettingsStepEnd::Busy || report.end == SettingsStepEnd::Held ||
                            report.end == SettingsStepEnd::NoRoom || report.end == SettingsStepEnd::Failed;
  pending.timed = waitingHelps;
  pending.end = report.end;
  pending.error = report.error;
  pending.file = report.file.empty() ? std::wstring(SettingsPath) : report.file;
  if (!pending.tell && (report.changesWaiting || report.end == SettingsStepEnd::NotAFile)) {
    pending.tell = true;
    pending.tellAt = waitingHelps ? pending.since + kTellUserAfterMs : now;
  }
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  // Called from the host's message loop: nothing may unwind into it. Work
  // that fails here (out of memory) waits for the next try.
  try {
    Afterwards after;
    {
      const Working working;
      if (!SettingsPathUsable()) {
        // A later load failed its set-up: saves write nowhere until one succeeds.
        pending = PendingWork{};
        toShow.reset();
      } else if (pending.any() && pending.timed) {
        const SettingsStepReport report = Step(PendingPlan(0), nullptr);
        if (report.end != SettingsStepEnd::Done) KeepWaiting(report);
      } else if (!pending.any() && takenWatcher != nullptr && SettingsLedgerWrites() != SettingsWritesLastSeen()) {
        // Another instance wrote the file: the open window shows what it
        // changed, and nothing is written.
        Step(StepPlan{0, true, false, false, true}, nullptr);
      }
      after = TakeAfterwards();
      UpdateTimer();
    }
    after.Run();
  } catch (...) {
  }
}

void Load(bool writeBack) {
  // Any box is shown here, before the file is held.
  if (!SetUpSettingsPath()) return;
  Afterwards after;
  {
    const Working working;
    if (writeBack || homeThread == 0) homeThread = GetCurrentThreadId();
    const bool met = SettingsFileMet();
    const StepPlan plan{pending.any() && pending.timed ? 0 : kSettingsLockWaitMs, writeBack, writeBack, writeBack};
    const SettingsStepReport report = Step(plan, nullptr);
    if (report.end != SettingsStepEnd::Done) {
      // What memory holds stands. Settings that never met the file wait for it.
      if (!met) pending.load = true;
      if (writeBack) pending.writes = true;
      if (pending.any() || report.end == SettingsStepEnd::NotAFile) KeepWaiting(report);
    }
    UpdateTimer();
    after = TakeAfterwards();
  }
  after.Run();
}

void Save(const SettingsEdit* edit) {
  Afterwards after;
  {
    const Working working;
    if (homeThread == 0) homeThread = GetCurrentThreadId();
    if (!SettingsPathUsable()) {
      if (edit != nullptr) {
        StoredSettings memory = SettingsInMemory();
        MakeSettingsEdit(*edit, memory);
        PutSettingsInMemory(memory);
      }
      return;
    }
    // The moment of the save dates the changes it carries.
    StampSettingsChanges(SettingsInMemory(), edit != nullptr ? edit->stamp : NewChangeStamp());
    // Work that the timer tries again already: a new save joins it without
    // waiting again.
    const StepPlan plan{pending.any() && pending.timed ? 0 : kSettingsLockWaitMs, true, true, false};
    const SettingsStepReport report = Step(plan, edit);
    if (report.end != SettingsStepEnd::Done) {
      pending.writes = true;
      KeepWaiting(report);
    }
    UpdateTimer();
    after = TakeAfterwards();
  }
  after.Run();
}

}  // namespace

void LoadSettings() { Load(false); }

void LoadAndWriteBackSettings() { Load(true); }

void SaveSettings() { Save(nullptr); }

void SaveSettingsWith(SettingsEditKind kind, int preset) {
  SettingsEdit edit;
  edit.kind = kind;
  edit.preset = preset;
  edit.stamp = NewChangeStamp();
  Save(&edit);
}

void FinishSettingsWork() {
  const Working working;
  takenWatcher = nullptr;
  if (pending.any() && SettingsPathUsable()) {
    const SettingsStepReport report = Step(PendingPlan(kSettingsLockWaitMs), nullptr);
    // Not even the last try could write them: they go beside the file, for
    // the next step of any instance. A read-only file or folder is the
    // user's choice, and its changes were for this session.
    if (report.end != SettingsStepEnd::Done && report.end != SettingsStepEnd::ReadOnlyFile &&
        report.end != SettingsStepEnd::ReadOnlyFolder) {
      SideChanges changes = SettingsChangesNotInFile(SettingsInMemory());
      changes.edits = pending.edits;
      if (changes.keys.any() || !changes.edits.empty()) KeepInSideFile(SettingsPath, changes);
    }
  }
  StopTimer();
  pending = PendingWork{};
  toShow.reset();
}

void DropSettingsWork() {
  const Working working;
  StopTimer();
  pending = PendingWork{};
  takenWatcher = nullptr;
  toShow.reset();
  homeThread = GetCurrentThreadId();
  ForgetSettingsFile();
}

void WatchSettingsTakenFromFile(SettingsTakenWatcher watcher) {
  const Working working;
  takenWatcher = watcher;
  if (watcher == nullptr) toShow.reset();
  UpdateTimer();
}
