#pragma once
// Real key presses, through the system's input queue as a keyboard makes them.
#include <windows.h>

namespace testsupport {

// Sends one press and release of the key; extraFlags goes with both (e.g.
// KEYEVENTF_EXTENDEDKEY for the arrow keys). Returns whether the system took
// both events.
bool PressAndRelease(WORD key, DWORD extraFlags = 0);

// Whether the key was pressed since the last query (bit 0 of
// GetAsyncKeyState); asking clears it.
bool TakePressReport(WORD key);

// A key's "pressed since the last query" report is kept for whoever asks
// next, in any process of the session (under Wine, in the Wine server, so a
// press one test program made and never asked about reaches the next
// program). A test whose result depends on the report, or that presses the
// key, holds one of these for as long as it runs, in the process the case
// runs in:
//
//   const testsupport::PendingPressCleared f12(VK_F12);
//
// It starts the test with no press reported, and however the test ends
// leaves none: it lets the key up if the test left it down and takes the
// report.
class PendingPressCleared {
 public:
  explicit PendingPressCleared(WORD key);
  ~PendingPressCleared();
  PendingPressCleared(const PendingPressCleared&) = delete;
  PendingPressCleared& operator=(const PendingPressCleared&) = delete;

 private:
  WORD key_;
};

}  // namespace testsupport
