/*
 * Registers actions with the host and keeps the table that leads from a command id back to its
 * record. RegisterAction builds a record and passes it to RegisterRecord, which gets an id from
 * the host and inserts it in sorted order; FindRecord searches that same order when the host
 * dispatches a command. Both work on the shared byId, minId and maxId.
 */
#include "host/CommandRegistry.h"

#include <cstring>
#include <new>

#include "host/HostApi.h"

std::list<CommandRecord>* records = nullptr;
GrowBuffer byId(4096);
int32_t minId = 0;
int32_t maxId = 0;
CustomActionInfo customActionInfo = {};

namespace {

constexpr int32_t kEntrySize = static_cast<int32_t>(sizeof(IdEntry));

int EntryCount() { return byId.size / kEntrySize; }
IdEntry* Entries() { return static_cast<IdEntry*>(byId.data); }

// Binary search: the index of the entry for id, or -1 with *insertAt set to
// where it belongs.
int SearchById(int32_t id, int* insertAt) {
  // The entry, if present, lies in [lo, hi). With ids 10, 20, 30 and id 25: mid 1 gives lo 2, mid
  // 2 gives hi 2, so insertAt is 2.
  int lo = 0;
  int hi = EntryCount();
  const IdEntry* entries = Entries();
  while (lo != hi) {
    const int mid = (lo + hi) / 2;
    if (id > entries[mid].id)
      lo = mid + 1;
    else if (id < entries[mid].id)
      hi = mid;
    else
      return mid;
  }
  *insertAt = lo;
  return -1;
}

int32_t HostCommandId(CommandRecord* record) {
  if (record->section == 0 && record->runFunction != nullptr) {
    int32_t id = HostApi.plugin_register("command_id", const_cast<char*>(record->identifier));
    if (id != 0) {
      // Set before "gaccel", because the host takes the id from the ACCEL at the record's start.
      record->accel.cmd = static_cast<WORD>(id);
      if (HostApi.plugin_register("gaccel", record) == 0) id = 0;
    }
    return id;
  }
  if (record->customActionFunction != nullptr) {
    customActionInfo = {};
    customActionInfo.section = record->section;
    customActionInfo.identifier = record->identifier;
    customActionInfo.description = record->description;
    customActionInfo.reserved = nullptr;
    return HostApi.plugin_register("custom_action", &customActionInfo);
  }
  return 0;
}

}  // namespace

int RegisterAction(const char* description, const char* identifier, RprCommand* command) {
  command->undoFlags = -1;
  command->description = description;
  if (records == nullptr) records = new std::list<CommandRecord>();
  CommandRecord& record = records->emplace_back();  // all fields zero
  record.description = description;
  record.identifier = identifier;
  record.runFunction = &RunRecord;
  record.command = command;
  return RegisterRecord(&record);
}

int RegisterRecord(CommandRecord* record) {
  if (record == nullptr || record->identifier == nullptr || record->description == nullptr) return 0;
  if (record->runFunction == nullptr && record->customActionFunction == nullptr) return 0;

  const int32_t id = HostCommandId(record);
  record->accel.cmd = static_cast<WORD>(id);
  if (id == 0) return 0;

  int insertAt = 0;
  const int found = SearchById(id, &insertAt);
  if (found >= 0) {
    // The host gave an id already in the table: the newer record takes over its entry, so ids stay
    // unique.
    Entries()[found].record = record;
  } else {
    const int count = EntryCount();
    byId.resize((count + 1) * kEntrySize, true);
    // A failed resize may still return the old block, so the size tells, not the pointer.
    if (byId.size != (count + 1) * kEntrySize) {
      // Without an entry the record can never be dispatched: report it as
      // refused, and leave the table and the id range as they were.
      record->accel.cmd = 0;
      return 0;
    }
    // Fetched after the resize, which may have moved the block.
    IdEntry* entries = Entries();
    // memmove, as the ranges overlap: with 3 entries and insertAt 1, entries 1 and 2 move to 2 and
    // 3.
    std::memmove(entries + insertAt + 1, entries + insertAt, static_cast<size_t>(count - insertAt) * sizeof(IdEntry));
    entries[insertAt] = {id, record};
  }

  if (minId == 0 || id < minId) minId = id;
  if (id > maxId) maxId = id;
  return record->accel.cmd;
}

CommandRecord* FindRecord(int32_t id) {
  if (id < minId || id > maxId || EntryCount() == 0) return nullptr;
  int insertAt = 0;
  const int found = SearchById(id, &insertAt);
  return found >= 0 ? Entries()[found].record : nullptr;
}

void RunRecord(CommandRecord* record) { record->command->execute(); }
