#pragma once
// The settings in memory and settings.ini: loads, start-up's write-back and
// saves, each one step on the file across host instances (SettingsStep.h).
//
// When the file cannot be had (another instance holds it longer than a save
// may wait, another program holds the file itself, the disk is full) the
// work is not dropped: memory goes on with the change, and a timer tries
// again, without waiting, until it is done or the host unloads the plug-in.
// A read-only file or folder, and a folder in the file's place, are tried
// again at the next save only. The user is told once: at once when waiting
// cannot help, after 5 s otherwise. Every retry and every box runs on the
// thread that loaded the plug-in, which has the host's message loop,
// whichever thread saved.
#include "settings/SettingsEdit.h"
#include "settings/SettingsFolder.h"
#include "settings/SettingsStep.h"

// Works out the path (creating the two folders when missing), then reads every
// setting, or writes a new file from memory when there is none. Drops changes
// that were only held in memory, unless they wait to be saved. May show one
// error box, owned by the host's main window, before it touches the file.
void LoadSettings();
// Start-up: LoadSettings and its write-back in one step, so that no other
// instance writes between the read and the write-back. The write-back
// writes the keys the file lacks or holds in another form than a save would
// write them, and leaves alone a face that it could not spell again. Its
// thread is the one that every later retry runs on.
void LoadAndWriteBackSettings();
// Writes what this instance changed since it last met the file, after taking
// every other key from the file; what it cannot write waits, as above.
void SaveSettings();
// SaveSettings, with an action's change made on the settings as the file
// holds them at that moment (in memory alone while the file cannot be had,
// and then again on the file once it can).
void SaveSettingsWith(SettingsEditKind kind, int preset);

// The host's unload call: one last try, bounded by the lock's wait, at work
// that still waits. Changes it cannot write go to the side file beside
// settings.ini (SettingsSideFile.h), for the next step of any instance;
// then the timer stops, so that none of this module runs once the host lets
// the library go.
void FinishSettingsWork();
// Forgets waiting work and what is known of the file, as a new instance
// would start (the tests' fresh state); the calling thread becomes the one
// that retries.
void DropSettingsWork();

// Told of keys that memory took from the file because another instance (or
// the user, by hand) changed them there: the settings window shows them.
// While a watcher is set, the file is looked at again whenever another
// instance has written it.
using SettingsTakenWatcher = void (*)(const StoredKeySet& keys);
void WatchSettingsTakenFromFile(SettingsTakenWatcher watcher);
