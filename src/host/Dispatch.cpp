#include "host/Dispatch.h"

#include "host/CommandRegistry.h"
#include "host/PointerList.h"

PointerList& RunGuard() {
  static PointerList runGuard;
  return runGuard;
}

PointerList& ToggleGuard() {
  static PointerList toggleGuard;
  return toggleGuard;
}

namespace {

// The guards refuse re-entry for the same record on this thread, as when an
// action makes the host run the same command again. Keys are compared as
// pointers.
void Leave(PointerList& guard, const char* key) { guard.remove(guard.find(key)); }

}  // namespace

bool OnHookCommand(int command, int) {
  PointerList& guard = RunGuard();
  CommandRecord* record = FindRecord(command);
  if (record == nullptr || record->section != 0 || record->accel.cmd != command || record->runFunction == nullptr)
    return false;

  const char* key = record->identifier;
  if (key != nullptr && guard.find(key) >= 0) return false;
  guard.add(const_cast<char*>(key));
  record->toggled = !record->toggled;
  record->runFunction(record);
  Leave(guard, record->identifier);
  return true;
}

int OnToggleAction(int command) {
  PointerList& guard = ToggleGuard();
  CommandRecord* record = FindRecord(command);
  if (record == nullptr || record->accel.cmd != command || record->toggleStateFunction == nullptr) return -1;

  const char* key = record->identifier;
  if (key != nullptr && guard.find(key) >= 0) return -1;
  guard.add(const_cast<char*>(key));
  const int state = record->toggleStateFunction(record);
  Leave(guard, record->identifier);
  return state;
}
