#pragma once
// Changes that an instance could not write to settings.ini before the host
// unloaded it (another instance stuck in its step, another program holding
// the file), kept in a file of their own beside it, settings.ini.waiting,
// until the next step of any instance takes them in and removes it.
//
// Each change keeps its change stamp, so that it never wins over a later
// change of the same key; an action's edit ("Set Font to #2") is kept as the
// edit, to be made on the presets as the file holds them. The side file is written whole, as settings.ini
// is (a copy beside it, flushed, renamed), under a lock of its own that is
// never held while the settings lock is waited for.
#include <string>
#include <vector>

#include "settings/SettingsEdit.h"
#include "settings/SettingsLedger.h"
#include "settings/StoredSettings.h"

struct SideChanges {
  StoredKeySet keys;
  StoredSettings values;  // of those keys
  ChangeStamps stamps{};
  // Actions made on the presets, made again on the file's (in stamp order).
  std::vector<SettingsEdit> edits;
};

// The side file beside settings.ini at `settingsPath`, held (its lock taken)
// from the moment it is found until this object goes: no instance adds to it
// meanwhile, so that Remove never drops a change that was not read.
class HeldSideFile {
 public:
  // look: false when it is known that there is none.
  HeldSideFile(const wchar_t* settingsPath, bool look);
  ~HeldSideFile();
  HeldSideFile(const HeldSideFile&) = delete;
  HeldSideFile& operator=(const HeldSideFile&) = delete;

  // Whether there is one, read whole.
  bool found() const { return found_; }
  const SideChanges& changes() const { return changes_; }
  // Once its changes have reached settings.ini.
  void Remove();

 private:
  std::wstring path_;
  void* lock_ = nullptr;
  bool found_ = false;
  SideChanges changes_;
};

// Adds these changes to the side file (a key's newer change wins, edits all
// kept), within
// a short wait for its lock. False when they could not be kept there.
bool KeepInSideFile(const wchar_t* settingsPath, const SideChanges& changes);
