#include "ui/DialogKeyboard.h"

namespace {

HHOOK keyboardHook = nullptr;
HWND keyboardDialog = nullptr;

// Hands a key-down meant for the dialog to the dialog manager; a key it
// handled becomes WM_NULL, so that the host's loop does not translate or
// dispatch it a second time.
void RouteToDialog(MSG* msg) {
  // Key-downs only: they carry every key the dialog manager acts on, while
  // characters keep the host's own translation (and its ANSI or UTF-16 form).
  const HWND dialog = keyboardDialog;
  if (msg->message == WM_KEYDOWN && dialog != nullptr && (msg->hwnd == dialog || IsChild(dialog, msg->hwnd)) &&
      IsDialogMessageA(dialog, msg)) {
    msg->message = WM_NULL;
    msg->wParam = 0;
    msg->lParam = 0;
  }
}

// Runs inside every GetMessage and PeekMessage of the user-interface thread.
LRESULT CALLBACK DialogKeyboardHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && wParam == PM_REMOVE) {
    // No exception may unwind through the system's message retrieval; on
    // one the message goes on to the host as it came.
    try {
      RouteToDialog(reinterpret_cast<MSG*>(lParam));
    } catch (...) {
    }
  }
  // The handle is ignored by the system; the hook may have been removed above
  // if the key closed the window.
  return CallNextHookEx(keyboardHook, code, wParam, lParam);
}

}  // namespace

void InstallDialogKeyboard(HWND dialog) {
  keyboardDialog = dialog;
  if (keyboardHook == nullptr)
    keyboardHook = SetWindowsHookExW(WH_GETMESSAGE, DialogKeyboardHook, nullptr, GetCurrentThreadId());
}

void RemoveDialogKeyboard() {
  if (keyboardHook != nullptr) UnhookWindowsHookEx(keyboardHook);
  keyboardHook = nullptr;
  keyboardDialog = nullptr;
}
