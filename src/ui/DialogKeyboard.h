#pragma once
// Keyboard navigation (Tab, Escape, Enter, arrows) for a modeless dialog
// whose messages arrive through a message loop that is not ours: the host's
// loop does not call IsDialogMessage for our window.
#include <windows.h>

// Hooks the calling thread's message retrieval and hands the dialog's key
// presses to the dialog manager. One dialog at a time.
void InstallDialogKeyboard(HWND dialog);
// Removes the hook; safe to call when none is installed.
void RemoveDialogKeyboard();
