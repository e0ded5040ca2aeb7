#include "fonthook/DialogFontDpi.h"

#include "settings/DisplayScale.h"

namespace {

// "MS Shell Dlg" 8 pt is the standard dialog font at any DPI.
constexpr int kStandardDialogPoints = 8;

DpiAwareness AlwaysUnaware() { return DpiAwareness::Unaware; }
DpiAwareness AlwaysSystemAware() { return DpiAwareness::System; }
bool NoMonitors(MonitorDpiVisitor, void*) { return false; }

// The functions of newer systems, found by name so that the DLL still loads
// where they are missing. Declared here: the platform headers of the oldest
// supported system do not have them.
using DpiContext = HANDLE;
using GetThreadDpiAwarenessContextFn = DpiContext(WINAPI*)();
using GetAwarenessFromDpiAwarenessContextFn = int(WINAPI*)(DpiContext);
using SetThreadDpiAwarenessContextFn = DpiContext(WINAPI*)(DpiContext);
using GetDpiForSystemFn = UINT(WINAPI*)();
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int type, UINT* x, UINT* y);
const DpiContext kPerMonitorAwareContext = reinterpret_cast<DpiContext>(static_cast<INT_PTR>(-3));
constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI: what the dialog manager scales by
#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
constexpr DWORD LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x00000800;
#endif

GetThreadDpiAwarenessContextFn g_threadContext = nullptr;
GetAwarenessFromDpiAwarenessContextFn g_awarenessOf = nullptr;
GetDpiForMonitorFn g_dpiForMonitor = nullptr;

template <typename Fn>
Fn Lookup(HMODULE module, const char* name) {
  return module == nullptr ? nullptr : reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

DpiAwareness CallingThreadAwareness() {
  switch (g_awarenessOf(g_threadContext())) {
    case 1: return DpiAwareness::System;
    case 2: return DpiAwareness::PerMonitor;
    default: return DpiAwareness::Unaware;  // an invalid context included
  }
}

struct MonitorWalk {
  MonitorDpiVisitor visit;
  void* context;
  bool stopped;
};

BOOL CALLBACK VisitMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  auto* walk = reinterpret_cast<MonitorWalk*>(data);
  UINT x = 0, y = 0;
  if (SUCCEEDED(g_dpiForMonitor(monitor, kEffectiveDpi, &x, &y)) && walk->visit(static_cast<int>(y), walk->context))
    walk->stopped = true;
  return walk->stopped ? FALSE : TRUE;
}

bool VisitAttachedMonitorDpis(MonitorDpiVisitor visit, void* context) {
  MonitorWalk walk{visit, context, false};
  EnumDisplayMonitors(nullptr, nullptr, &VisitMonitor, reinterpret_cast<LPARAM>(&walk));
  return walk.stopped;
}

// The DPI GDI reports for the screen to this process: on a system without
// per-thread awareness, the one its dialogs are made at (96 where the system
// stretches an unaware process's windows).
int ScreenLogPixelsY() {
  const HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kStandardDpi;
}

// An unaware thread is told 96 for the system DPI: ask as an aware one.
int SystemDpi(GetDpiForSystemFn dpiForSystem, SetThreadDpiAwarenessContextFn setContext) {
  const DpiContext previous = setContext != nullptr ? setContext(kPerMonitorAwareContext) : nullptr;
  const int dpi = static_cast<int>(dpiForSystem());
  if (previous != nullptr) setContext(previous);
  return dpi > 0 ? dpi : kStandardDpi;
}

}  // namespace

DpiSources HookDpiSources = {&AlwaysUnaware, kStandardDpi, &NoMonitors};

void ResolveDpiSources() {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  const auto threadContext = Lookup<GetThreadDpiAwarenessContextFn>(user32, "GetThreadDpiAwarenessContext");
  const auto awarenessOf = Lookup<GetAwarenessFromDpiAwarenessContextFn>(user32, "GetAwarenessFromDpiAwarenessContext");
  const auto dpiForSystem = Lookup<GetDpiForSystemFn>(user32, "GetDpiForSystem");
  if (threadContext == nullptr || awarenessOf == nullptr || dpiForSystem == nullptr) {
    // No per-thread awareness: the whole process makes its dialogs at the
    // screen's DPI as GDI reports it to the process.
    HookDpiSources = {&AlwaysSystemAware, ScreenLogPixelsY(), &NoMonitors};
    return;
  }
  g_threadContext = threadContext;
  g_awarenessOf = awarenessOf;
  DpiSources sources{&CallingThreadAwareness,
                     SystemDpi(dpiForSystem, Lookup<SetThreadDpiAwarenessContextFn>(user32, "SetThreadDpiAwarenessContext")),
                     &NoMonitors};
  // Stays loaded: the hook calls into it for the rest of the process.
  g_dpiForMonitor = Lookup<GetDpiForMonitorFn>(LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32),
                                               "GetDpiForMonitor");
  if (g_dpiForMonitor != nullptr) sources.visitMonitorDpis = &VisitAttachedMonitorDpis;
  HookDpiSources = sources;
}

int StandardDialogFontDpi(LONG height) {
  const DpiSources& sources = HookDpiSources;
  if (height == -11 || height == 0) {
    // At a system DPI of 96 every thread is at 96, whatever its awareness.
    if (sources.systemDpi == kStandardDpi) return kStandardDpi;
    return sources.threadAwareness() == DpiAwareness::Unaware ? kStandardDpi : sources.systemDpi;
  }
  if (height > 0) return 0;
  const DpiAwareness awareness = sources.threadAwareness();
  if (awareness == DpiAwareness::Unaware) return 0;
  if (height == PointsToHeight(kStandardDialogPoints, sources.systemDpi)) return sources.systemDpi;
  if (awareness != DpiAwareness::PerMonitor) return 0;
  struct Match {
    LONG height;
    int dpi;
  } match{height, 0};
  sources.visitMonitorDpis(
      [](int dpi, void* context) {
        auto* m = static_cast<Match*>(context);
        if (PointsToHeight(kStandardDialogPoints, dpi) != m->height) return false;
        m->dpi = dpi;
        return true;
      },
      &match);
  return match.dpi;
}
