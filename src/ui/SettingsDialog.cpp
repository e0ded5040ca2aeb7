#include "ui/SettingsDialog.h"

#include "host/HostApi.h"
#include "settings/FontSettings.h"
#include "settings/SettingsFile.h"
#include "ui/DialogKeyboard.h"
#include "ui/FontFamilyList.h"
#include "ui/PresetPanel.h"
#include "ui/SettingsCommands.h"
#include "ui/SettingsDialogIds.h"
#include "ui/WindowDpi.h"

namespace {

HWND settingsWindow = nullptr;
bool settingsShown = false;
// The controls of settingsWindow, taken when it was created.
SettingsControls settingsControls;

// Once a window exists, the host's message loop (and our keyboard hook) can
// call into this module at any time, so the module must never be unloaded
// from then on. The font hook pins it as well, but it may have been skipped
// (Ctrl at load) or refused, so the window does not rely on it.
void PinModule() {
  static bool pinned = false;
  if (pinned) return;
  HMODULE self = nullptr;
  pinned = GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                              reinterpret_cast<LPCWSTR>(&SettingsDialogProc), &self) != FALSE;
}

void CheckModeButton(const SettingsControls& controls, int32_t mode) {
  // A value from the file outside the three: none checked.
  if (mode != Normal && mode != Allowlist && mode != Blocklist) return;
  SendMessageA(controls.modeButtons[mode], BM_SETCHECK, BST_CHECKED, 0);
}

// Another instance changed settings that this one took from the file: the
// open window shows them where the user has not changed them.
void ShowSettingsTakenFromFile(const StoredKeySet& keys) {
  if (settingsWindow == nullptr || settingsControls.window != settingsWindow) return;
  ShowTakenPresetValues(settingsControls, keys);
  if (!keys[kModeKey]) return;
  const int32_t mode = FontSettings.mode.load();
  for (int32_t button = Normal; button <= Blocklist; ++button)
    SendMessageA(settingsControls.modeButtons[button], BM_SETCHECK, button == mode ? BST_CHECKED : BST_UNCHECKED, 0);
}

// A copy of the window's controls for one message. A copy, because a message
// box or the font chooser runs a message loop in which this window can end
// and another begin: what the message started on must stay on its own window,
// whose controls are then gone. The copy keeps the controls apart, not the
// settings in memory: a command that stores into them after such a loop checks
// first that its window is still the settings window.
// A message before WM_INITDIALOG (none is expected) looks them up itself.
SettingsControls ControlsOf(HWND window) {
  return settingsControls.window == window ? settingsControls : TakeSettingsControls(window);
}

// Whether a command's window is still the settings window: WM_DESTROY
// forgets the window, and a new one has another handle.
bool IsSettingsWindow(HWND window) { return window != nullptr && window == settingsWindow; }

}  // namespace

void ToggleSettingsWindow() {
  if (settingsWindow == nullptr || !IsWindow(settingsWindow)) {
    PinModule();
    // The template has no WS_VISIBLE: the window comes up hidden, already
    // filled by WM_INITDIALOG.
    HWND created = CreateDialogParamA(HostApi.moduleInstance, MAKEINTRESOURCEA(IDD_GLINTWORK_SETTINGS),
                                      HostApi.mainWindow, SettingsDialogProc, 0);
    // A window whose initialisation failed is destroyed before this returns.
    if (created == nullptr || !IsWindow(created)) return;
    settingsWindow = created;
    settingsShown = false;
    InstallDialogKeyboard(created);
  }
  settingsShown = !settingsShown;
  ShowWindow(settingsWindow, settingsShown ? SW_SHOW : SW_HIDE);
}

void CloseSettingsWindow() {
  settingsShown = false;
  // WM_DESTROY releases the rest of the window's state.
  if (settingsWindow != nullptr) DestroyWindow(settingsWindow);
}

namespace {

// The window was moved to a screen of another scale, or its screen's scale
// changed: it takes the place and size the system suggests for the new DPI
// and shows its previews at that DPI. Its fields and the settings stay as
// they are.
void FollowDpiChange(const SettingsControls& controls, int dpi, const RECT* suggested) {
  TellWindowDpi(controls.window, dpi);
  if (suggested != nullptr)
    SetWindowPos(controls.window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
  RedrawPreviews(controls);
}

INT_PTR HandleDialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      settingsWindow = window;
      // Every control exists by now; each is looked up this once.
      settingsControls = TakeSettingsControls(window);
      const SettingsControls controls = settingsControls;
      // Drops whatever the previous window changed in memory and never saved.
      LoadSettings();
      WatchSettingsTakenFromFile(&ShowSettingsTakenFromFile);
      FillSettingsDialog(controls);
      PreviewAllPresets(controls);
      return TRUE;  // the dialog manager focuses the first Tab stop
    }
    case WM_COMMAND:
      if (HandleSettingsCommand(CommandWindow{ControlsOf(window), &IsSettingsWindow}, LOWORD(wParam), HIWORD(wParam)) ==
          CommandEnd::CloseWindow)
        CloseSettingsWindow();
      return TRUE;
    case WM_DPICHANGED:
      // The vertical DPI, the one fonts are made for (both are the same).
      FollowDpiChange(ControlsOf(window), HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return TRUE;
    case WM_DESTROY:
      // Reached however the window ends, the host destroying its main window
      // (our owner) included.
      RemoveDialogKeyboard();
      WatchSettingsTakenFromFile(nullptr);
      DeletePreviewFonts(ControlsOf(window));
      ForgetWindowDpi(window);
      settingsWindow = nullptr;
      settingsControls = SettingsControls{};
      settingsShown = false;
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR CALLBACK SettingsDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // No exception may unwind through the dialog manager into the host. One
  // (out of memory) abandons the message's work where it stood.
  try {
    return HandleDialogMessage(window, message, wParam, lParam);
  } catch (...) {
    if (message == WM_INITDIALOG) {
      // A window filled only in part would let a SAVE store its empty
      // fields and boxes: it ends instead, as if it could not be created.
      DestroyWindow(window);
      return FALSE;
    }
    return message == WM_COMMAND ? TRUE : FALSE;
  }
}

void FillSettingsDialog(const SettingsControls& controls) {
  EnumerateFontFamilies();
  AddFontFamiliesToFaceBoxes(controls);
  ShowFontSettings(controls);
}

void ShowFontSettings(const SettingsControls& controls) {
  CheckModeButton(controls, FontSettings.mode.load());
  for (int n = 1; n <= kPresetCount; ++n) {
    // A copy: each field's EN_CHANGE re-enters the command handler.
    const FontSpec preset = FontSettings.presets[n - 1];
    ShowPresetValues(controls.preset(n), preset);
    NotePresetShown(controls, n);
  }
}
