/*
 * Sends key events through SendInput and reads key state with GetAsyncKeyState, where the reading
 * itself clears the pressed-since-last-query bit.
 */
#include "KeyInput.h"

namespace testsupport {

bool PressAndRelease(WORD key, DWORD extraFlags) {
  INPUT input[2] = {};
  input[0].type = INPUT_KEYBOARD;
  input[0].ki.wVk = key;
  input[0].ki.dwFlags = extraFlags;
  input[1] = input[0];
  input[1].ki.dwFlags |= KEYEVENTF_KEYUP;
  return SendInput(2, input, sizeof(INPUT)) == 2;
}

bool TakePressReport(WORD key) { return (GetAsyncKeyState(key) & 1) != 0; }

PendingPressCleared::PendingPressCleared(WORD key) : key_(key) { TakePressReport(key_); }

PendingPressCleared::~PendingPressCleared() {
  // The high bit is set while the key is down; a key already up gets no second release.
  if ((GetAsyncKeyState(key_) & 0x8000) != 0) {
    INPUT up = {};
    up.type = INPUT_KEYBOARD;
    up.ki.wVk = key_;
    up.ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(1, &up, sizeof(INPUT));
  }
  TakePressReport(key_);
}

}  // namespace testsupport
