#pragma once
// The replacement for GDI's CreateFontIndirectW and its installation.
#include <windows.h>

using CreateFontIndirectWFn = HFONT(WINAPI*)(const LOGFONTW*);

// GDI's CreateFontIndirectW until the hook is installed; afterwards the
// trampoline that reaches the unpatched function.
extern CreateFontIndirectWFn RealCreateFontIndirectW;

// Same prototype as CreateFontIndirectW.
HFONT WINAPI FontHook(const LOGFONTW* request);

// Detours CreateFontIndirectW for the whole process, unless Ctrl was pressed.
// Reports a refused commit in a message box; runs once, at start-up.
void InstallFontHook();
