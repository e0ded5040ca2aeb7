#pragma once
// The one process-wide registry: every action's record, and the records of
// the registered ones sorted by command id for the dispatch handlers.
#include <cstdint>
#include <list>

#include "host/CommandRecord.h"
#include "host/GrowBuffer.h"
#include "host/RprCommand.h"

struct IdEntry {
  int32_t id;
  CommandRecord* record;
};

// The payload of "custom_action".
struct CustomActionInfo {
  int32_t section;
  const char* identifier;
  const char* description;
  void* reserved;  // null
};

// Created on the first registration and never destroyed: the host holds the
// addresses of its records for as long as the module is loaded. Records are
// only appended, so their addresses stay valid.
extern std::list<CommandRecord>* records;
// IdEntry values in strictly ascending id order; entry count = size / sizeof(IdEntry).
extern GrowBuffer byId;
// The range of ids ever registered; 0 until the first one. Only widens.
extern int32_t minId;
extern int32_t maxId;
// Cleared and refilled on each "custom_action" registration.
extern CustomActionInfo customActionInfo;

// Gives command its description and undo flags -1, appends a record for it
// and registers that. Both strings must live as long as the module. Returns
// the command id as registered (low 16 bits), or 0.
int RegisterAction(const char* description, const char* identifier, RprCommand* command);
// Registers a record with the host and enters it in byId. Returns the low 16
// bits of the host's id, or 0 when the host refused it or byId could not grow.
int RegisterRecord(CommandRecord* record);
// The record registered under id, or null.
CommandRecord* FindRecord(int32_t id);
// Runs the record's action (the runFunction of every record made here).
void RunRecord(CommandRecord* record);
