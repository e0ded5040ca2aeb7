#pragma once
// An action's registration record. Its first two fields are the accelerator
// registration that the host keeps by address, so their layout is fixed.
#include <windows.h>

#include <cstddef>
#include <cstdint>

class RprCommand;
struct CommandRecord;

using RecordRunFunction = void (*)(CommandRecord* record);
using RecordToggleStateFunction = int (*)(CommandRecord* record);

struct CommandRecord {
  ACCEL accel;                  // fVirt and key 0; cmd the low 16 bits of the id once registered
  const char* description;      // as given at registration; lives as long as the module
  const char* identifier;       // as given at registration
  RecordRunFunction runFunction;
  RprCommand* command;
  RecordToggleStateFunction toggleStateFunction;
  int32_t section;
  void* customActionFunction;   // only whether it is set matters
  bool toggled;                 // flipped on every dispatched run
};

// The host reads ACCEL and the description pointer at these offsets in both
// builds.
static_assert(offsetof(ACCEL, fVirt) == 0 && offsetof(ACCEL, key) == 2 && offsetof(ACCEL, cmd) == 4);
static_assert(sizeof(ACCEL::key) == 2 && sizeof(ACCEL::cmd) == 2);
static_assert(offsetof(CommandRecord, accel) == 0);
static_assert(offsetof(CommandRecord, description) == 8);
