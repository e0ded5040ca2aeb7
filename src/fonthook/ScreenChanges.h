#pragma once
// Learning that the monitors or their scales changed, for the DPIs that the
// font hook keeps (DialogFontDpi.h). A hidden top-level window of the
// plug-in's own, made on the thread that installs the hook (the host's
// user-interface thread, whose message loop serves it), hears what the
// system tells every top-level window: WM_DISPLAYCHANGE when a screen is
// attached, taken away or set to another resolution, WM_SETTINGCHANGE when a
// setting changes (a scale is one), and WM_DPICHANGED when the scale of its
// own screen changes. Each is noted as a change of screens. Wine sends none
// of them: tests send them to the window themselves.
#include <windows.h>

// The window's class, by which a test finds it.
inline constexpr wchar_t kScreenChangesWindowClass[] = L"Glintwork screen changes";

// Makes the window; false when it cannot be had (a change is then seen only
// as the hook's gate lets it).
bool WatchScreenChanges();
// Ends the window and forgets its class: before the module can go. From
// another thread than the one that made it, asks that thread to end it.
void StopWatchingScreenChanges();
