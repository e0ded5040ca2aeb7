/*
 * Turns the host's main window into a demo to click through, by replacing its window procedure and
 * giving it a menu bar. Menu commands reach DemoProc, which opens the dialog, loads the plug-in,
 * exits, or tries any other id as a plug-in action; messages it does not finish go on to the
 * host's own procedure. Loading and running an action write their outcome into a shared status
 * text and invalidate the window, and the next WM_PAINT draws it. That state is global because a
 * window procedure is handed no context of its own.
 */
#include "Interactive.h"

#include <windows.h>

#include <string>

#include "ActionsMenu.h"
#include "DemoSupport.h"
#include "HostDialog.h"
#include "StandInHost.h"

namespace demo {
namespace {

// Menu ids below the host's command ids, which start at 40001.
constexpr UINT kOpenDialog = 100, kLoadPlugin = 101, kExit = 102;

// Shared by DemoProc and its helpers. `host` points at a local of RunInteractive and is valid only
// while that runs; `actions` is a submenu of the menu bar and is destroyed with it.
struct DemoState {
  testhost::StandInHost* host = nullptr;
  WNDPROC hostProc = nullptr;
  HMENU actions = nullptr;
  std::wstring status = L"The plug-in is not loaded.";
};
DemoState g_demo;

const wchar_t kHowTo[] =
    L"Host > Open host dialog shows a dialog as the host draws it.\n"
    L"Host > Load plug-in loads the plug-in as the host does at start-up;\n"
    L"its actions then appear under Actions.\n\n"
    L"Run \"Set Font to #3\", then open the host dialog again: it is drawn in the\n"
    L"preset's font. \"Show Font Settings GUI\" opens the settings window.\n"
    L"Windows already open keep their fonts.";

void LoadPlugin(HWND window) {
  testhost::StandInHost& host = *g_demo.host;
  const int result = host.Load(GLINTWORK_DLL_FILE);
  // Only 1 is success. A negative result means the DLL itself did not load, with the reason in
  // lastError; anything else, such as 0, is the entry point's own answer.
  if (result != 1) {
    g_demo.status = result < 0 ? L"The plug-in DLL could not be loaded (error " + std::to_wstring(host.lastError) + L")."
                               : L"The plug-in refused to load (ReaperPluginEntry returned " +
                                     std::to_wstring(result) + L").";
  } else {
    const int listed = FillActionsMenu(g_demo.actions, host);
    g_demo.status = L"The plug-in is loaded: " + std::to_wstring(listed) + L" actions registered.";
  }
  // Grayed after a failure too, so the menu offers one load attempt per run.
  EnableMenuItem(GetMenu(window), kLoadPlugin, MF_BYCOMMAND | MF_GRAYED);
  DrawMenuBar(window);
  InvalidateRect(window, nullptr, TRUE);
}

// Runs a chosen action and says what the host saw: its undo point.
void RunAction(HWND window, UINT id) {
  testhost::StandInHost& host = *g_demo.host;
  // The call log keeps growing, so its old length marks where this command's entries begin: with 4
  // before and 6 after, only 4 and 5 are searched. The last Undo_EndBlock among them wins.
  const size_t before = host.calls.size();
  const bool ran = RunMenuCommand(host, id);
  std::string undo;
  for (size_t i = before; i < host.calls.size(); ++i)
    if (host.calls[i].what == "Undo_EndBlock") undo = host.calls[i].text;
  std::string status = ran ? "The plug-in ran command " + std::to_string(id) : "The plug-in did not take command " +
                                                                                   std::to_string(id);
  if (!undo.empty()) status += "; undo point \"" + undo + "\"";
  g_demo.status = std::wstring(status.begin(), status.end()) + L".";
  InvalidateRect(window, nullptr, TRUE);
}

void Paint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT r;
  GetClientRect(window, &r);
  InflateRect(&r, -16, -16);
  const std::wstring text = g_demo.status + L"\n\n" + kHowTo;
  SetBkMode(dc, TRANSPARENT);
  // A stock font is not ours to delete; it only has to be deselected before EndPaint.
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  DrawTextW(dc, text.c_str(), -1, &r, DT_LEFT | DT_WORDBREAK);
  SelectObject(dc, old);
  EndPaint(window, &ps);
}

LRESULT CALLBACK DemoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // Zero for menu commands; a control's notification carries its window handle here and goes
      // to the host's procedure.
      if (lParam == 0) {
        const UINT id = LOWORD(wParam);
        if (id == kOpenDialog) {
          testhost::RunHostDialog(window);
        } else if (id == kLoadPlugin) {
          LoadPlugin(window);
        } else if (id == kExit) {
          DestroyWindow(window);
        } else {
          RunAction(window, id);
        }
        return 0;
      }
      break;
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      // Makes GetMessageW return 0, which ends the loop in RunInteractive.
      PostQuitMessage(0);
      break;
    default:
      break;
  }
  return CallWindowProcW(g_demo.hostProc, window, message, wParam, lParam);
}

HMENU BuildMenu() {
  HMENU bar = CreateMenu();
  HMENU hostMenu = CreatePopupMenu();
  AppendMenuW(hostMenu, MF_STRING, kOpenDialog, L"Open host &dialog...");
  AppendMenuW(hostMenu, MF_STRING, kLoadPlugin, L"&Load plug-in");
  AppendMenuW(hostMenu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(hostMenu, MF_STRING, kExit, L"E&xit");
  g_demo.actions = CreatePopupMenu();
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(hostMenu), L"&Host");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(g_demo.actions), L"&Actions");
  return bar;
}

}  // namespace

int RunInteractive() {
  testhost::StandInHost host;
  g_demo.host = &host;
  HWND window = host.mainWindow();
#ifdef _WIN64
  SetWindowTextW(window, L"Glintwork demo host (64-bit)");
#else
  SetWindowTextW(window, L"Glintwork demo host (32-bit)");
#endif
  // The host pointer is set before this, since DemoProc can run from here on. The old procedure is
  // kept for forwarding.
  g_demo.hostProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DemoProc)));
  SetMenu(window, BuildMenu());
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);

  // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
  MSG msg;
  // A plain loop, as the host's: it does not call IsDialogMessage for the
  // plug-in's modeless window, which sees to its own keyboard navigation.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // The host is destroyed on return, so the global must not keep its address.
  g_demo.host = nullptr;
  return 0;
}

}  // namespace demo
