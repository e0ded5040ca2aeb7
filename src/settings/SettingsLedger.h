#pragma once
// What the host instances of the user's session keep beside settings.ini, in
// memory they share (64-bit and 32-bit alike): a count that every write of
// the file raises, the digest of the text that the last write left, when
// each key's value in the file was changed, and whether a side file waits.
//
// With it, a save need not read back a file that no instance has written
// since this one did (the file's size and time stamp tell of other
// programs); and changes that had to wait keep their order across instances:
// a key whose value in the file was changed after this instance's waiting
// change keeps that value.
//
// Read and written under the session's settings lock (SettingsFileLock.h),
// but for the change stamps, which any thread takes at any time. Opened at
// the first call that needs it and kept for the life of the process.
#include <array>
#include <cstdint>
#include <string>

#include "settings/StoredSettings.h"

// When a change was made: system time in 100 ns units, and later than every
// stamp given out in the session before it. 0: not known.
using ChangeStamp = uint64_t;
using ChangeStamps = std::array<ChangeStamp, kStoredKeyCount>;

ChangeStamp NewChangeStamp();

// A digest of a file's text, to tell the text that the last write left.
uint64_t TextDigest(const std::string& text);

// Whether the shared memory can be had (it is opened here at the first call).
bool SettingsLedgerOpen();
// The count of writes; 0 without the shared memory.
uint64_t SettingsLedgerWrites();
// The change stamps of the file's values when the file holds the text whose
// digest the last write left; all 0 otherwise (another program wrote it).
ChangeStamps SettingsLedgerStamps(uint64_t digest);
// A write left the text of this digest, with these stamps: the count rises.
// Returns the new count.
uint64_t SettingsLedgerWrote(uint64_t digest, const ChangeStamps& stamps);

// Whether a side file (SettingsSideFile.h) may be beside settings.ini: so
// that a step looks for one only then (a look at a missing file costs Wine a
// search of its folder). True without the shared memory, and when it was
// made anew (instances that ended before may have left one).
bool SideFileMayBeThere();
// Whether the ledger, already open, says one may be there.
bool SideFileNoted();
void NoteSideFile(bool there);
