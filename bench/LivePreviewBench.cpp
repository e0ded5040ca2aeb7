// The cost of one keystroke in a number field of the settings window: the
// field's EN_CHANGE runs the live preview (three field reads, one font
// created and set on the preview label, the previous one deleted).
#include <windows.h>

#include <cstdio>
#include <string>

#include "StandInHost.h"

namespace {

BOOL CALLBACK FindSettingsWindow(HWND w, LPARAM lp) {
  char caption[128] = {};
  GetWindowTextA(w, caption, sizeof(caption));
  if (std::string(caption) == "Harrowfen's Glintwork" && IsWindowVisible(w)) {
    *reinterpret_cast<HWND*>(lp) = w;
    return FALSE;
  }
  return TRUE;
}

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

// Microseconds per WM_SETTEXT on one field, alternating two texts.
double MicrosecondsPerKeystroke(HWND field, const char* a, const char* b, int count) {
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  for (int i = 0; i < count; ++i) SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(i % 2 ? a : b));
  QueryPerformanceCounter(&end);
  return Seconds(start, end) * 1e6 / count;
}

}  // namespace

int main() {
  testhost::StandInHost host;
  if (host.Load(GLINTWORK_DLL_FILE) != 1) {
    std::fprintf(stderr, "the plug-in did not load\n");
    return 1;
  }
  host.RunCommand(host.CommandIdOf("HFGW_GUI"));
  HWND window = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindSettingsWindow, reinterpret_cast<LPARAM>(&window));
  if (window == nullptr) {
    std::fprintf(stderr, "no settings window\n");
    return 1;
  }
  HWND weight = GetDlgItem(window, 1025);  // preset 2's weight field
  HWND height = GetDlgItem(window, 1023);
  SendMessageA(GetDlgItem(window, 1002), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Tahoma"));

  const int count = 2000;
  MicrosecondsPerKeystroke(weight, "400", "700", 200);  // warm-up
  const double previewed = MicrosecondsPerKeystroke(weight, "400", "700", count);
  // An invalid field stops at the read: no font is made.
  SendMessageA(height, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x"));
  const double rejected = MicrosecondsPerKeystroke(weight, "400", "700", count);
  // Setting an edit control's text without the plug-in's handling behind it.
  HWND plain = CreateWindowExA(0, "EDIT", "", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
  const double bare = MicrosecondsPerKeystroke(plain, "400", "700", count);
  DestroyWindow(plain);

  std::printf("BENCH\tlive_preview_keystroke\t%.1f\tus\n", previewed);
  std::printf("BENCH\tlive_preview_keystroke_invalid_field\t%.1f\tus\n", rejected);
  std::printf("BENCH\tedit_settext_without_handler\t%.1f\tus\n", bare);
  DestroyWindow(window);
  return 0;
}
