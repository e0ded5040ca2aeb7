/*
 * Waits for the shared mutex on construction and releases it on destruction only if that wait won
 * it.
 */
#include "settings/SettingsFileLock.h"

namespace {

// Opened once and kept for the life of the process.
HANDLE SessionMutex() {
  static const HANDLE mutex = CreateMutexW(nullptr, FALSE, kSettingsLockName);
  return mutex;
}

}  // namespace

SettingsFileLock::SettingsFileLock(DWORD waitMs) {
  const HANDLE mutex = SessionMutex();
  if (mutex == nullptr) {
    // owned_ stays null, so the destructor releases nothing.
    held_ = true;
    return;
  }
  const DWORD result = WaitForSingleObject(mutex, waitMs);
  if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) {
    owned_ = mutex;
    held_ = true;
  }
}

SettingsFileLock::~SettingsFileLock() {
  // Only the thread that waited may release it.
  if (owned_ != nullptr) ReleaseMutex(owned_);
}
