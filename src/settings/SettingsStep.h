#pragma once
// One step on settings.ini across host instances: take the session's lock,
// read what the file holds now, merge this instance's changes into it, make
// the caller's edits, write the keys that differ as one whole new file, and
// let go. Every load, start-up's write-back and every save is such a step;
// nothing else touches the file.
//
// Merging is per key. A key that this instance changed since it last met the
// file keeps this instance's value; every other key takes the file's. So two
// instances that each change their own keys never undo each other's, and an
// action works on the presets as the file holds them at that moment.
//
// A save is whole or not made: the keys are written to a copy of the file
// beside it (settings.ini.tmp), which then replaces the file in one rename.
// A kill at any moment leaves the old file or the new one, never a part.
// Where the folder takes no new file, the keys are written in place.
#include <windows.h>

#include <functional>
#include <vector>

#include "settings/StoredSettings.h"

// A change that an action makes, on the settings as the step found them.
struct SettingsEdit {
  std::function<void(StoredSettings&)> change;
  // It sets every field of the active font, so edits before it no longer count.
  bool setsWholeActiveFont = false;
};

struct SettingsStepRequest {
  // The longest wait for another instance's step.
  DWORD waitMs = 0;
  // False: memory takes the file's value of every key, dropping changes that
  // were only held in memory.
  bool keepChanges = true;
  // Also write the keys that the file lacks or holds in another form than a
  // save would write them (start-up's write-back and every save). A file that
  // does not exist is made from memory in any case.
  bool complete = true;
  // Made after the merge, in order, before anything is written.
  const std::vector<SettingsEdit>* edits = nullptr;
  // A start: a copy left by an instance that was killed while it saved goes.
  bool removeStaleCopy = false;
};

enum class SettingsStepEnd {
  Done,     // memory and the file agree
  Busy,     // another instance held the lock past the wait: nothing happened
  Refused,  // the file could not be opened or replaced (another program holds it)
};

struct SettingsStepReport {
  SettingsStepEnd end = SettingsStepEnd::Done;
  DWORD error = ERROR_SUCCESS;  // why, when not done: WAIT_TIMEOUT for Busy
  // Whether memory met the file: merged and edited (even when the write was
  // then refused). When false, neither memory nor the edits were touched.
  bool merged = false;
  // The keys whose value memory took from the file, changed by another
  // instance (or by hand) since this one last met it.
  StoredKeySet takenFromFile;
};

// Runs one step on the file at `path` for `memory`, which it updates. The
// caller's thread only; any error box is the caller's, before or after.
SettingsStepReport RunSettingsStep(const wchar_t* path, StoredSettings& memory, const SettingsStepRequest& request);

// Whether this instance has met the file since it was loaded (or forgot it).
bool SettingsFileMet();
// The next step meets the file as a new instance would.
void ForgetSettingsFile();
