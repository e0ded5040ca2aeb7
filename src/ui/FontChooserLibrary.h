#pragma once
// The system's font chooser, ChooseFontA of comdlg32. comdlg32 brings the
// common controls with it, which a host may want to load itself, later and
// in another version (through an activation context): so it is not
// imported, but loaded the first time the chooser opens and kept from then on.
#include <windows.h>
#include <commdlg.h>

using ChooseFontAFn = BOOL(WINAPI*)(LPCHOOSEFONTA);

// ChooseFontA, loading comdlg32 from the system folder on the first call that
// finds it; null when the library or the function cannot be had (the next
// call tries again). Call it on a window's thread, never from the font hook
// or while the loader runs.
ChooseFontAFn FindChooseFont();
