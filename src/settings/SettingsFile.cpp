#include "settings/SettingsFile.h"

#include <vector>

#include "settings/SettingsBoxes.h"
#include "settings/SettingsFileLock.h"

namespace {

// How often work that could not get the file is tried again.
constexpr UINT kRetryMs = 200;
// How long changes may wait for the file before the user is told.
constexpr DWORD kTellUserAfterMs = 5000;

struct PendingWork {
  bool load = false;    // memory has not met the file yet, and a load wants it to
  bool writes = false;  // changes, or start-up's write-back, wait to be written
  // Actions made meanwhile on memory alone, made again on the file's presets.
  std::vector<SettingsEdit> edits;
  DWORD since = 0;  // when the writes first failed
  bool told = false;
  UINT_PTR timer = 0;

  bool any() const { return load || writes; }
};

PendingWork pending;
SettingsTakenWatcher takenWatcher = nullptr;

void StopRetrying() {
  if (pending.timer != 0) KillTimer(nullptr, pending.timer);
  pending.timer = 0;
}

void CALLBACK RetryPendingWork(HWND, UINT, UINT_PTR, DWORD);

void RetryLater() {
  if (pending.timer == 0) pending.timer = SetTimer(nullptr, 0, kRetryMs, RetryPendingWork);
}

void AddEdit(std::vector<SettingsEdit>& edits, const SettingsEdit& edit) {
  if (edit.setsWholeActiveFont) edits.clear();
  edits.push_back(edit);
}

struct StepPlan {
  DWORD waitMs;
  bool keepChanges;
  bool complete;
  bool start;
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
  request.removeStaleCopy = plan.start;
  const SettingsStepReport report = RunSettingsStep(SettingsPath, memory, request);
  if (!report.merged && edit != nullptr) edit->change(memory);
  PutSettingsInMemory(memory);
  if (report.end == SettingsStepEnd::Done) {
    StopRetrying();
    pending = PendingWork{};
  } else {
    pending.edits = std::move(edits);
  }
  if (report.takenFromFile.any() && takenWatcher != nullptr) takenWatcher(report.takenFromFile);
  return report;
}

// Changes in memory that wait for the file to be written.
void KeepForLater() {
  pending.writes = true;
  if (pending.since == 0) pending.since = GetTickCount() | 1;
  RetryLater();
}

void CALLBACK RetryPendingWork(HWND, UINT, UINT_PTR, DWORD) {
  // Called from the host's message loop: nothing may unwind into it. Work
  // that fails here (out of memory) waits for the next try.
  try {
    if (!SettingsPathUsable() || !pending.any()) {
      // A later load failed its set-up: saves write nowhere until one succeeds.
      StopRetrying();
      pending = PendingWork{};
      return;
    }
    const SettingsStepReport report = Step(PendingPlan(0), nullptr);
    if (report.end == SettingsStepEnd::Done || !pending.writes || pending.told) return;
    if (GetTickCount() - pending.since < kTellUserAfterMs) return;
    // Told once; the box's own message loop goes on trying meanwhile.
    pending.told = true;
    ShowFileHeldError(report.error, SettingsPath);
  } catch (...) {
  }
}

void Load(bool writeBack) {
  // Any box is shown here, before the file is held.
  if (!SetUpSettingsPath()) return;
  const bool met = SettingsFileMet();
  const bool waiting = pending.any();
  const StepPlan plan{waiting ? 0 : kSettingsLockWaitMs, writeBack, writeBack, writeBack};
  if (Step(plan, nullptr).end == SettingsStepEnd::Done) return;
  // What memory holds stands. Settings that never met the file wait for it.
  if (!met) {
    pending.load = true;
    if (writeBack) KeepForLater();
  }
  if (pending.any()) RetryLater();
}

void Save(const SettingsEdit* edit) {
  if (!SettingsPathUsable()) {
    if (edit != nullptr) {
      StoredSettings memory = SettingsInMemory();
      edit->change(memory);
      PutSettingsInMemory(memory);
    }
    return;
  }
  // Work that waits already: a new save joins it without waiting again.
  const StepPlan plan{pending.any() ? 0 : kSettingsLockWaitMs, true, true, false};
  if (Step(plan, edit).end != SettingsStepEnd::Done) KeepForLater();
}

}  // namespace

void LoadSettings() { Load(false); }

void LoadAndWriteBackSettings() { Load(true); }

void SaveSettings() { Save(nullptr); }

void SaveSettingsWith(const SettingsEdit& edit) { Save(&edit); }

void FinishSettingsWork() {
  takenWatcher = nullptr;
  if (pending.any() && SettingsPathUsable()) Step(PendingPlan(kSettingsLockWaitMs), nullptr);
  StopRetrying();
  pending = PendingWork{};
}

void DropSettingsWork() {
  StopRetrying();
  pending = PendingWork{};
  takenWatcher = nullptr;
  ForgetSettingsFile();
}

void WatchSettingsTakenFromFile(SettingsTakenWatcher watcher) { takenWatcher = watcher; }
