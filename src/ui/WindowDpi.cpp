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

// The window a WM_DPICHANGED reached last, and the DPI it carried.
HWND toldWindow = nullptr;
int toldDpi = 0;

}  // namespace

void TellWindowDpi(HWND window, int dpi) {
  if (dpi <= 0) return;
  toldWindow = window;
  toldDpi = dpi;
}

void ForgetWindowDpi(HWND window) {
  if (window != toldWindow) return;
  toldWindow = nullptr;
  toldDpi = 0;
}

int WindowDpi(HWND window) {
  if (window != nullptr && window == toldWindow) return toldDpi;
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
