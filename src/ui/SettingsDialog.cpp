#include "ui/SettingsDialog.h"

#include <algorithm>
#include <cstdio>

#include "fonthook/WidenFaceName.h"
#include "host/HostApi.h"
#include "settings/FontSettings.h"
#include "settings/SettingsFile.h"
#include "ui/DialogKeyboard.h"
#include "ui/FontFamilyList.h"
#include "ui/SettingsCommands.h"
#include "ui/SettingsDialogIds.h"

namespace {

HWND settingsWindow = nullptr;
bool settingsShown = false;
// The font each preview label (1593 to 1596) holds; the window owns them.
HFONT previewFonts[kPresetCount] = {};

int PreviewSlot(int labelId) {
  const int slot = labelId - IDC_GW_PREVIEW1;
  return slot >= 0 && slot < kPresetCount ? slot : -1;
}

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

void SetDecimal(HWND window, int controlId, int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%i", static_cast<int>(value));
  SetDlgItemTextA(window, controlId, text);
}

// No match (CB_ERR) selects nothing and leaves the box's text empty.
void SelectFace(HWND window, int faceBox, const std::string& face) {
  const LRESULT found =
      SendDlgItemMessageA(window, faceBox, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(face.c_str()));
  SendDlgItemMessageA(window, faceBox, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
}

void CheckModeButton(HWND window, int32_t mode) {
  int button = 0;
  switch (mode) {
    case Normal: button = IDC_GW_MODE_NORMAL; break;
    case Allowlist: button = IDC_GW_MODE_ALLOWLIST; break;
    case Blocklist: button = IDC_GW_MODE_BLOCKLIST; break;
    default: return;  // a value from the file outside the three: none checked
  }
  SendDlgItemMessageA(window, button, BM_SETCHECK, BST_CHECKED, 0);
}

void DeletePreviewFonts(HWND window) {
  for (int slot = 0; slot < kPresetCount; ++slot) {
    if (previewFonts[slot] == nullptr) continue;
    // The label must not keep a handle that is about to be freed.
    SendDlgItemMessageW(window, IDC_GW_PREVIEW1 + slot, WM_SETFONT, 0, FALSE);
    DeleteObject(previewFonts[slot]);
    previewFonts[slot] = nullptr;
  }
}

void PreviewAllPresets(HWND window) {
  for (int n = 1; n <= kPresetCount; ++n) {
    const FontSpec& preset = FontSettings.presets[n - 1];
    PreviewPreset(window, kPresetControls[n - 1].preview, preset.height, preset.width, preset.weight, preset.face);
  }
}

}  // namespace

HWND SettingsWindowHandle() { return settingsWindow; }

void ToggleSettingsWindow() {
  if (settingsWindow == nullptr || !IsWindow(settingsWindow)) {
    PinModule();
    // The template has no WS_VISIBLE: the window comes up hidden, already
    // filled by WM_INITDIALOG.
    HWND created = CreateDialogParamA(HostApi.moduleInstance, MAKEINTRESOURCEA(IDD_GLINTWORK_SETTINGS),
                                      HostApi.mainWindow, SettingsDialogProc, 0);
    if (created == nullptr) return;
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

INT_PTR CALLBACK SettingsDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      settingsWindow = window;
      // Drops whatever the previous window changed in memory and never saved.
      LoadSettings();
      FillSettingsDialog(window);
      PreviewAllPresets(window);
      return TRUE;  // the dialog manager focuses the first Tab stop
    case WM_COMMAND:
      HandleSettingsCommand(window, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_DESTROY:
      // Reached however the window ends, the host destroying its main window
      // (our owner) included.
      RemoveDialogKeyboard();
      DeletePreviewFonts(window);
      settingsWindow = nullptr;
      settingsShown = false;
      return FALSE;
    default:
      return FALSE;
  }
}

void FillSettingsDialog(HWND window) {
  EnumerateFontFamilies();
  AddFontFamiliesToFaceBoxes(window);

  CheckModeButton(window, FontSettings.mode.load());

  for (int n = 1; n <= kPresetCount; ++n) {
    // A copy: each field's EN_CHANGE re-enters the command handler.
    const FontSpec preset = FontSettings.presets[n - 1];
    const PresetControlIds& ids = kPresetControls[n - 1];
    SetDecimal(window, ids.height, preset.height);
    SetDecimal(window, ids.width, preset.width);
    SetDecimal(window, ids.weight, preset.weight);
    SelectFace(window, ids.face, preset.face);
  }
}

void PreviewPreset(HWND window, int labelId, int32_t height, int32_t width, int32_t weight, std::string face) {
  if (face.size() < 2) face = kStandardDialogFace;

  LOGFONTW request{};
  request.lfHeight = height;
  request.lfWidth = width;
  request.lfWeight = weight;
  // Cut to 31 units so that the face always ends within the field.
  const std::wstring wide = WidenFaceName(face);
  std::copy_n(wide.begin(), std::min<size_t>(wide.size(), LF_FACESIZE - 1), request.lfFaceName);

  // By name, so that the font hook sees the preview like any other request.
  HFONT font = CreateFontIndirectW(&request);
  if (font == nullptr) return;

  HWND label = GetDlgItem(window, labelId);
  const int slot = PreviewSlot(labelId);
  if (label == nullptr || slot < 0) {
    // No label to hold it (the window is gone): it would only leak.
    DeleteObject(font);
    return;
  }
  SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  if (previewFonts[slot] != nullptr) DeleteObject(previewFonts[slot]);
  previewFonts[slot] = font;
}
