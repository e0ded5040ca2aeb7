// Time to create and fill the settings window (reload the settings file,
// enumerate the machine's fonts, fill four face boxes, four previews) and show
// it, through the real DLL in the stand-in host; beside it the same template
// with a procedure that does nothing. Prints BENCH lines.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "StandInHost.h"

namespace {

BOOL CALLBACK MatchSettingsWindow(HWND window, LPARAM param) {
  char text[64] = {};
  GetWindowTextA(window, text, sizeof text);
  if (std::string(text) != "Harrowfen's Glintwork") return TRUE;
  *reinterpret_cast<HWND*>(param) = window;
  return FALSE;
}

HWND FindSettingsWindow() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), MatchSettingsWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// One run of the action that creates the window, timed; then CANCEL.
double OpenAndClose(testhost::StandInHost& host, int command, LRESULT* names) {
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  host.RunCommand(command);
  QueryPerformanceCounter(&end);
  HWND window = FindSettingsWindow();
  if (window == nullptr) return -1;
  if (names != nullptr) *names = SendDlgItemMessageA(window, 1000, CB_GETCOUNT, 0, 0);
  testhost::StandInHost::PumpMessages();
  SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
  testhost::StandInHost::PumpMessages();
  return Milliseconds(start, end);
}

INT_PTR CALLBACK BareDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The same template created and destroyed with a procedure that does
// nothing: the system's share of the figure above.
double BareTemplate(HMODULE module, HWND owner) {
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  HWND window = CreateDialogParamA(module, MAKEINTRESOURCEA(1010), owner, BareDialogProc, 0);
  ShowWindow(window, SW_SHOW);
  QueryPerformanceCounter(&end);
  testhost::StandInHost::PumpMessages();
  DestroyWindow(window);
  testhost::StandInHost::PumpMessages();
  return Milliseconds(start, end);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  testhost::StandInHost host;
  if (host.Load(GLINTWORK_DLL_FILE) != 1) {
    std::fprintf(stderr, "cannot load the plug-in\n");
    return 1;
  }
  const int command = host.CommandIdOf("HFGW_GUI");
  LRESULT names = 0;
  const double first = OpenAndClose(host, command, &names);
  if (first < 0) {
    std::fprintf(stderr, "no settings window\n");
    return 1;
  }
  std::vector<double> later, bare;
  for (int i = 0; i < 20; ++i) {
    later.push_back(OpenAndClose(host, command, nullptr));
    bare.push_back(BareTemplate(host.module(), host.mainWindow()));
  }

  std::printf("BENCH\tsettings_window_font_names\t%ld\tnames\n", static_cast<long>(names));
  std::printf("BENCH\tsettings_window_open_first\t%.2f\tms\n", first);
  std::printf("BENCH\tsettings_window_open_median\t%.2f\tms\n", Median(later));
  std::printf("BENCH\tsettings_window_open_min\t%.2f\tms\n", *std::min_element(later.begin(), later.end()));
  std::printf("BENCH\tsettings_template_bare_open_median\t%.2f\tms\n", Median(bare));
  return 0;
}
