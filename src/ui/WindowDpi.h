#pragma once
// The display scale a window is shown at, as the DPI its fonts are made for.
#include <windows.h>

// The DPI that TellWindowDpi last gave this window, if any; otherwise
// GetDpiForWindow where user32 has it (it is missing before Windows 10
// version 1607, so it is looked up, never imported); elsewhere, or when it
// answers 0, the LOGPIXELSY of the window's device context; 96 when neither
// answers.
int WindowDpi(HWND window);

// What a WM_DPICHANGED told the window: from now on its DPI, whatever the
// system reports for it (Wine reports one DPI for every window, whichever
// screen it is on). One window at a time, on its own thread; a DPI of 0 or
// less is ignored.
void TellWindowDpi(HWND window, int dpi);
// The window is ending: what it was told goes with it, so that a later window
// that gets the same handle starts from what the system reports.
void ForgetWindowDpi(HWND window);
