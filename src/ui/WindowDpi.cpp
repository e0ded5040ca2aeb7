/*
 * Finds a window's DPI by asking in turn the per-window user32 call, the window's device context
 * and a fixed fallback, so that callers get a positive number on any system.
 */
#include "ui/WindowDpi.h"

#include "settings/DisplayScale.h"

namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);

// user32 is always loaded here (the plug-in imports it), so this loads nothing.
GetDpiForWindowFn LookUpGetDpiForWindow() {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  return reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")));
}

}  // namespace

int WindowDpi(HWND window) {
  // Looked up once, on the first call; a null answer is kept as well.
  static const GetDpiForWindowFn getDpiForWindow = LookUpGetDpiForWindow();
  if (getDpiForWindow != nullptr) {
    const UINT dpi = getDpiForWindow(window);
    if (dpi != 0) return static_cast<int>(dpi);
  }
  int dpi = 0;
  if (HDC dc = GetDC(window)) {
    dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(window, dc);
  }
  return dpi > 0 ? dpi : kStandardDpi;
}
