#include "settings/SettingsStep.h"

#include <optional>
#include <string>

#include "settings/SettingsBytes.h"
#include "settings/SettingsDisk.h"
#include "settings/SettingsFileLock.h"
#include "settings/SettingsText.h"

namespace {

// What this instance knows of the file from the last time it met it.
struct LastMeeting {
  bool met = false;
  // The values the file held then, this instance's writes included. Before
  // the first meeting, memory's values at library load: what memory holds
  // beyond them is this instance's change.
  StoredSettings values = LibraryLoadSettings();
  // When each of this instance's changes (memory beyond `values`) was made,
  // and memory as it stood at the last stamping.
  ChangeStamps stamps{};
  StoredSettings stamped = LibraryLoadSettings();
  // The file's text as this instance left it: while the file still holds
  // exactly that, it holds `values`, and a step need not parse it again.
  bool textKnown = false;
  std::string text;
  StoredKeySet canonical;        // keys in the form a save writes
  StoredKeySet unrepresentable;  // faces it must not rewrite
  // Where the file really is (through links), and what the disk told of it
  // then: while that and the ledger's count of writes are unchanged, nothing
  // wrote the file since, and it is not read again.
  std::wstring file;
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  bool ledger = false;
  uint64_t writes = 0;
};

LastMeeting& Last() {
  static LastMeeting last;
  return last;
}

SettingsStepEnd EndOf(FileFault fault) {
  switch (fault) {
    case FileFault::None: return SettingsStepEnd::Done;
    case FileFault::Held: return SettingsStepEnd::Held;
    case FileFault::NoRoom: return SettingsStepEnd::NoRoom;
    case FileFault::ReadOnlyFile: return SettingsStepEnd::ReadOnlyFile;
    case FileFault::ReadOnlyFolder: return SettingsStepEnd::ReadOnlyFolder;
    case FileFault::NotAFile: return SettingsStepEnd::NotAFile;
    case FileFault::Failed: break;
  }
  return SettingsStepEnd::Failed;
}

bool SameFile(const WIN32_FILE_ATTRIBUTE_DATA& a, const WIN32_FILE_ATTRIBUTE_DATA& b) {
  const auto same = [](const FILETIME& x, const FILETIME& y) {
    return x.dwLowDateTime == y.dwLowDateTime && x.dwHighDateTime == y.dwHighDateTime;
  };
  return a.dwFileAttributes == b.dwFileAttributes && a.nFileSizeLow == b.nFileSizeLow &&
         a.nFileSizeHigh == b.nFileSizeHigh && same(a.ftLastWriteTime, b.ftLastWriteTime) &&
         same(a.ftCreationTime, b.ftCreationTime);
}

StoredKeySet ChangedKeys(const StoredSettings& memory, const StoredSettings& base) {
  StoredKeySet changed;
  for (size_t i = 0; i < kStoredKeys.size(); ++i) changed[i] = !SameStoredValue(memory, base, kStoredKeys[i]);
  return changed;
}

// Makes the edits on `result`, in order, each key they change stamped with
// the edit's stamp; a key whose value in `file` was changed after the edit
// keeps that value.
void MakeEdits(const std::vector<SettingsEdit>& edits, const StoredSettings& file, const ChangeStamps& fileStamps,
               StoredSettings& result, ChangeStamps& resultStamps) {
  for (const SettingsEdit& edit : edits) {
    const StoredSettings before = result;
    MakeSettingsEdit(edit, result);
    for (size_t i = 0; i < kStoredKeys.size(); ++i) {
      const StoredKey& key = kStoredKeys[i];
      if (SameStoredValue(before, result, key)) continue;
      if (edit.stamp != 0 && fileStamps[i] > edit.stamp)
        CopyStoredValue(result, file, key);
      else
        resultStamps[i] = edit.stamp;
    }
  }
}

// Whether memory's value of key i is a change of this instance's that has
// no stamp yet, or changed again since it got one.
bool WantsStamp(const LastMeeting& last, const StoredSettings& memory, size_t i) {
  const StoredKey& key = kStoredKeys[i];
  return !SameStoredValue(memory, last.values, key) &&
         (last.stamps[i] == 0 || !SameStoredValue(memory, last.stamped, key));
}

// What memory holds beyond `last.values` stays this instance's change, with
// the stamp `stamps` gives it; memory's other keys have none.
void KeepAsChanges(LastMeeting& last, const StoredSettings& memory, const ChangeStamps& stamps) {
  for (size_t i = 0; i < kStoredKeys.size(); ++i)
    last.stamps[i] = SameStoredValue(memory, last.values, kStoredKeys[i]) ? 0 : stamps[i];
  last.stamped = memory;
}

}  // namespace

void StampSettingsChanges(const StoredSettings& memory, ChangeStamp stamp) {
  LastMeeting& last = Last();
  for (size_t i = 0; i < kStoredKeys.size(); ++i) {
    if (SameStoredValue(memory, last.values, kStoredKeys[i]))
      last.stamps[i] = 0;
    else if (WantsStamp(last, memory, i))
      last.stamps[i] = stamp;
  }
  last.stamped = memory;
}

SideChanges SettingsChangesNotInFile(const StoredSettings& memory) {
  const LastMeeting& last = Last();
  SideChanges changes;
  changes.keys = ChangedKeys(memory, last.values);
  changes.values = memory;
  changes.stamps = last.stamps;
  return changes;
}

uint64_t SettingsWritesLastSeen() { return Last().writes; }

SettingsStepReport RunSettingsStep(const wchar_t* path, StoredSettings& memory, const SettingsStepRequest& request) {
  SettingsStepReport report;
  LastMeeting& last = Last();
  const bool editing = request.edits != nullptr && !request.edits->empty();
  // Changes made since the last save (a mode chosen in the settings window)
  // date from now.
  if (request.keepChanges) {
    bool unstamped = false;
    for (size_t i = 0; i < kStoredKeys.size(); ++i) unstamped = unstamped || WantsStamp(last, memory, i);
    if (unstamped) StampSettingsChanges(memory, NewChangeStamp());
  }
  const StoredKeySet mine = request.keepChanges ? ChangedKeys(memory, last.values) : StoredKeySet();
  // Stopped before memory met the file: this instance's changes, and the
  // caller's edits, still wait.
  const auto stopped = [&](SettingsStepEnd end, DWORD error) {
    report.end = end;
    report.error = error;
    report.changesWaiting = mine.any() || editing;
    return report;
  };

  const SettingsFileLock lock(request.waitMs);
  if (!lock.held()) return stopped(SettingsStepEnd::Busy, WAIT_TIMEOUT);
  if (request.start) RemoveStaleCopy(path);

  // The ledger costs a shared mapping to open: a start that only reads, and
  // has nothing to order, does without it (and looks for a side file).
  const bool ordering = last.ledger || mine.any() || editing || request.look;
  HeldSideFile side(path, request.start || !ordering || SideFileMayBeThere());
  const bool ledger = (ordering || side.found()) && SettingsLedgerOpen();

  // What the file holds now.
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  const bool found = GetFileAttributesExW(path, GetFileExInfoStandard, &attributes) != FALSE;
  if (found && (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    // No file to read or write: what this instance knows stays as it was,
    // so that nothing it never changed is written once the file is back.
    return stopped(SettingsStepEnd::NotAFile, ERROR_ACCESS_DENIED);
  }
  SettingsFileText now;
  StoredKeySet canonical;
  std::string text;
  std::wstring file = path;
  bool missing = false;
  std::optional<OpenSettingsFile> held;
  // A link's own attributes do not change with the file it names: the
  // file's are the ones to compare.
  WIN32_FILE_ATTRIBUTE_DATA linked = attributes;
  const bool linkedFound = last.file.empty() || last.file == path ||
                           GetFileAttributesExW(last.file.c_str(), GetFileExInfoStandard, &linked) != FALSE;
  if (found && linkedFound && ledger && last.ledger && last.textKnown && SettingsLedgerWrites() == last.writes &&
      SameFile(linked, last.attributes)) {
    // As this instance left it: no instance wrote it since, and nothing else
    // changed its size or time stamp.
    text = last.text;
    file = last.file;
    now.values = last.values;
    now.unrepresentable = last.unrepresentable;
    canonical = last.canonical;
  } else {
    held.emplace(path, false);
    if (!held->open() && !held->missing()) {
      // Not the file's absence: nothing read from it could be trusted.
      const FileOutcome outcome = held->outcome();
      return stopped(EndOf(outcome.fault), outcome.error);
    }
    missing = !held->open();
    if (!missing && !held->Read(text)) return stopped(SettingsStepEnd::Held, GetLastError());
    if (!missing) file = held->FinalPath(path);
    if (request.start && file != path) RemoveStaleCopy(file);
    if (missing) {
      now.values = memory;  // a new file is made from memory
    } else if (last.textKnown && text == last.text) {
      now.values = last.values;
      now.unrepresentable = last.unrepresentable;
      canonical = last.canonical;
    } else {
      now = ReadSettingsFileText(path);
      canonical = KeysInSaveForm(text, now.values);
    }
  }

  // The file with the side file's later changes, values then edits: what
  // other instances made.
  ChangeStamps baseStamps = ledger && !missing ? SettingsLedgerStamps(TextDigest(text)) : ChangeStamps{};
  StoredSettings base = now.values;
  if (side.found()) {
    const SideChanges& left = side.changes();
    for (size_t i = 0; i < kStoredKeys.size(); ++i)
      if (left.keys[i] && left.stamps[i] > baseStamps[i]) {
        CopyStoredValue(base, left.values, kStoredKeys[i]);
        baseStamps[i] = left.stamps[i];
      }
    const StoredSettings file = base;
    const ChangeStamps fileStamps = baseStamps;
    MakeEdits(left.edits, file, fileStamps, base, baseStamps);
  }

  // Merge, then the caller's edits.
  StoredSettings result = base;
  ChangeStamps resultStamps = baseStamps;
  for (size_t i = 0; i < kStoredKeys.size(); ++i) {
    // A later change of the key stands, whoever made it.
    if (!mine[i] || (last.stamps[i] != 0 && baseStamps[i] > last.stamps[i])) continue;
    CopyStoredValue(result, memory, kStoredKeys[i]);
    resultStamps[i] = last.stamps[i];
  }
  if (request.edits != nullptr) MakeEdits(*request.edits, base, baseStamps, result, resultStamps);

  StoredKeySet write;
  bool changes = false;
  const StoredSettings& lastKnown = missing ? last.values : now.values;
  for (size_t i = 0; i < kStoredKeys.size(); ++i) {
    const StoredKey& key = kStoredKeys[i];
    if (!SameStoredValue(memory, result, key) && SameStoredValue(base, result, key)) report.takenFromFile[i] = !missing;
    const bool reform = request.complete && !canonical[i] && !now.unrepresentable[i];
    write[i] = missing || reform || !SameStoredValue(now.values, result, key);
    changes = changes || !SameStoredValue(lastKnown, result, key);
  }
  memory = result;
  report.merged = true;
  if (request.look) write.reset();
  // A write raises the ledger's count; the stamps it leaves for the keys it
  // did not change are the file's own.
  bool useLedger = ledger;
  if (write.any() && !ledger && SettingsLedgerOpen()) {
    useLedger = true;
    resultStamps = missing ? ChangeStamps{} : SettingsLedgerStamps(TextDigest(text));
  }

  FileOutcome outcome;
  std::string bytes;
  if (write.any()) {
    bytes = WithKeysSet(missing ? std::string() : text, result, write);
    if (missing) {
      // Made where the path leads: a link whose target is missing stays a
      // link, and its target is made.
      held.emplace(path, true);
      if (!held->open()) {
        outcome = held->outcome();
      } else {
        const bool made = held->made();
        file = held->FinalPath(path);
        held->Close();
        outcome = ReplaceWhole(file, bytes);
        // No empty file is left in place of a missing one.
        if (!outcome.ok() && made) DeleteFileW(file.c_str());
      }
    } else {
      held.reset();
      outcome = ReplaceWhole(file, bytes, file == path ? attributes.dwFileAttributes : INVALID_FILE_ATTRIBUTES);
    }
  }
  held.reset();

  last.met = true;
  if (!outcome.ok()) {
    // What memory holds beyond the file stays this instance's change, for
    // the next step to write, with the stamp it had (a side file's change
    // keeps its own).
    if (!missing) last.values = now.values;
    KeepAsChanges(last, memory, resultStamps);
    last.textKnown = false;
    report.end = EndOf(outcome.fault);
    report.error = outcome.error;
    report.file = file;
    report.changesWaiting = changes;
    return report;
  }
  if (request.look) {
    // Nothing written: the file's values are what this instance met, and
    // what it holds beyond them (its own, or a side file's) waits.
    if (!missing) last.values = now.values;
    KeepAsChanges(last, memory, resultStamps);
  } else {
    last.values = result;
    last.stamps = ChangeStamps{};
    last.stamped = result;
  }
  last.unrepresentable = now.unrepresentable & ~write;
  last.canonical = canonical | write;
  last.file = file;
  last.ledger = useLedger;
  if (write.any()) {
    last.text = std::move(bytes);
    last.textKnown = GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &last.attributes) != FALSE;
    last.writes = SettingsLedgerWrote(TextDigest(last.text), resultStamps);
  } else {
    last.text = std::move(text);
    if (file == path) last.attributes = attributes;
    last.textKnown =
        !missing && (file == path || GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &last.attributes));
    last.writes = last.ledger ? SettingsLedgerWrites() : 0;
  }
  // Its changes are in the file now, or older than what the file holds.
  if (side.found() && !request.look) side.Remove();
  return report;
}

bool SettingsFileMet() { return Last().met; }

void ForgetSettingsFile() { Last() = LastMeeting{}; }
