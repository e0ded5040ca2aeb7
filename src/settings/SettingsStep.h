#pragma once
// One step on settings.ini across host instances: take the session's lock,
// read what the file holds now, merge this instance's changes into it, make
// the caller's edits, write the keys that differ as one whole new file, and
// let go. Every load, start-up's write-back and every save is such a step;
// nothing else touches the file.
//
// Merging is per key. A key that this instance changed since it last met the
// file keeps this instance's value, unless the file holds a later change of
// it (the session's ledger tells when each value was changed); every other
// key takes the file's. So two instances that each change their own keys
// never undo each other's, changes that had to wait keep their order, and
// an action works on the presets as the file holds them at that moment.
// Changes that an instance left in the side file at its end are merged the
// same way, by the time they were made.
//
// A save is whole or not made (SettingsDisk.h): a kill, a full disk or a
// power cut at any moment leaves the old file or the new one, never a part.
// While nothing but this instance wrote the file since it last met it, the
// step trusts what it left there and does not read it again.
#include <windows.h>

#include <string>
#include <vector>

#include "settings/SettingsEdit.h"
#include "settings/SettingsLedger.h"
#include "settings/SettingsSideFile.h"
#include "settings/StoredSettings.h"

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
  bool start = false;
  // Only take what other instances changed: nothing is written, and this
  // instance's changes stay changes.
  bool look = false;
};

enum class SettingsStepEnd {
  Done,            // memory and the file agree
  Busy,            // another instance held the lock past the wait: nothing happened
  Held,            // another program has the file (or the disk refused it for now)
  NoRoom,          // the disk is full
  ReadOnlyFile,    // the file is read-only: it was not written
  ReadOnlyFolder,  // its folder takes no new file
  NotAFile,        // a folder has the file's name: nothing was read or written
  Failed,          // another error of the disk
};

struct SettingsStepReport {
  SettingsStepEnd end = SettingsStepEnd::Done;
  DWORD error = ERROR_SUCCESS;  // why, when not done: WAIT_TIMEOUT for Busy
  // The file that refused a write, through links; empty when it is the path.
  std::wstring file;
  // Whether memory met the file: merged and edited (even when the write then
  // failed). When false, neither memory nor the edits were touched.
  bool merged = false;
  // The keys whose value memory took from the file (or the side file),
  // changed by another instance (or by hand) since this one last met it.
  StoredKeySet takenFromFile;
  // Not done, with values of this instance's that the file lacks: more than
  // a file made complete, or made anew from the values of a start.
  bool changesWaiting = false;
};

// Runs one step on the file at `path` for `memory`, which it updates. The
// caller's thread only; any error box is the caller's, before or after.
SettingsStepReport RunSettingsStep(const wchar_t* path, StoredSettings& memory, const SettingsStepRequest& request);

// Gives `stamp` to the keys whose value in `memory` this instance changed
// since it last met the file and that have no stamp yet, or changed again
// since they got one: the moment of a save.
void StampSettingsChanges(const StoredSettings& memory, ChangeStamp stamp);
// This instance's changes of values that the file does not hold, with their
// stamps (its waiting edits are the caller's).
SideChanges SettingsChangesNotInFile(const StoredSettings& memory);
// The count of writes of the file (SettingsLedger.h) when this instance last
// met it; 0 before that.
uint64_t SettingsWritesLastSeen();

// Whether this instance has met the file since it was loaded (or forgot it).
bool SettingsFileMet();
// The next step meets the file as a new instance would.
void ForgetSettingsFile();
