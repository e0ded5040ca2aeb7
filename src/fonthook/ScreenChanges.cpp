#include "fonthook/ScreenChanges.h"

#include "fonthook/DialogFontDpi.h"

namespace {

HWND g_window = nullptr;
ATOM g_class = 0;

LRESULT CALLBACK ScreenChangesProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DISPLAYCHANGE:
    case WM_SETTINGCHANGE:
    case WM_DPICHANGED:
      NoteScreensChanged();
      break;
    case WM_NCDESTROY:
      if (window == g_window) g_window = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ScreenChangesProc), &module);
  return module;
}

}  // namespace

bool WatchScreenChanges() {
  if (g_window != nullptr) return true;
  const HINSTANCE module = ThisModule();
  if (g_class == 0) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &ScreenChangesProc;
    windowClass.hInstance = module;
    windowClass.lpszClassName = kScreenChangesWindowClass;
    g_class = RegisterClassExW(&windowClass);
    if (g_class == 0) return false;
  }
  // Top-level, for the broadcasts (a message-only window gets none); never
  // shown, so never in the taskbar, the Alt+Tab list or the way of the focus.
  g_window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kScreenChangesWindowClass, L"", WS_POPUP, 0, 0, 0,
                             0, nullptr, nullptr, module, nullptr);
  return g_window != nullptr;
}

void StopWatchingScreenChanges() {
  if (g_window != nullptr) {
    if (GetWindowThreadProcessId(g_window, nullptr) != GetCurrentThreadId()) {
      // Only its own thread can destroy it; the class goes with the module.
      PostMessageW(g_window, WM_CLOSE, 0, 0);
      return;
    }
    DestroyWindow(g_window);  // WM_NCDESTROY forgets it
  }
  const auto className = reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(g_class));
  if (g_class != 0 && UnregisterClassW(className, ThisModule())) g_class = 0;
}
