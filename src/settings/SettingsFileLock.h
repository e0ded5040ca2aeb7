#pragma once
// Every host instance in the user's session (64-bit and 32-bit alike) shares
// one settings.ini, and each profile write empties the file and writes it
// again. A load (with start-up's write-back) and each save therefore run as
// one step with respect to the other instances: they hold one named mutex of
// the session around their profile calls, and nothing else (no message box,
// no window) while they hold it.
#include <windows.h>

// The mutex's name in the session's namespace; the same for both
// architectures and every version of the plug-in that knows of it.
inline constexpr const wchar_t* kSettingsLockName = L"Local\\Harrowfen.Glintwork.settings.ini";

// The longest the user-interface thread waits for another instance's step.
// A step is a few dozen profile calls, milliseconds even on a loaded machine;
// a wait this long means the holder is stuck (suspended, in a debugger, or
// on a stalled disk), and the work waits for a later try instead.
inline constexpr DWORD kSettingsLockWaitMs = 1000;

class SettingsFileLock {
 public:
  // Waits at most waitMs. A mutex left by an instance that ended while it
  // held it is taken over.
  explicit SettingsFileLock(DWORD waitMs = kSettingsLockWaitMs);
  ~SettingsFileLock();
  SettingsFileLock(const SettingsFileLock&) = delete;
  SettingsFileLock& operator=(const SettingsFileLock&) = delete;

  // Whether this instance may touch the file now. Also true when the mutex
  // cannot be had at all (the name taken by an object of another kind): the
  // file is then used as a lone instance would use it, rather than never.
  bool held() const { return held_; }

 private:
  HANDLE owned_ = nullptr;
  bool held_ = false;
};
