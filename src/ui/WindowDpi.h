#pragma once
// The display scale a window is shown at, as the DPI its fonts are made for.
#include <windows.h>

// GetDpiForWindow where user32 has it (it is missing before Windows 10
// version 1607, so it is looked up, never imported); elsewhere, or when it
// answers 0, the LOGPIXELSY of the window's device context; 96 when neither
// answers.
int WindowDpi(HWND window);
