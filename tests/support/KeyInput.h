#pragma once
// Real key presses, through the system's input queue as a keyboard makes them.
#include <windows.h>

namespace testsupport {

// Sends one press and release of the key; extraFlags goes with both (e.g.
// KEYEVENTF_EXTENDEDKEY for the arrow keys). Returns whether the system took
// both events.
bool PressAndRelease(WORD key, DWORD extraFlags = 0);

}  // namespace testsupport
