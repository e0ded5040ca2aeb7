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

}  // namespace testsupport
