#include "ui/PresetPanel.h"

#include <algorithm>
#include <vector>

#include "settings/DecimalText.h"
#include "settings/WidenFaceName.h"
#include "ui/NumberField.h"
#include "ui/SettingsDialogIds.h"

namespace {

// The font each preview label (1593 to 1596) holds; the window owns them.
HFONT previewFonts[kPresetCount] = {};

int PreviewSlot(int labelId) {
  const int slot = labelId - IDC_GW_PREVIEW1;
  return slot >= 0 && slot < kPresetCount ? slot : -1;
}

void SetDecimal(HWND window, int controlId, int32_t value) {
  SetDlgItemTextA(window, controlId, DecimalText<char>(value).c_str());
}

}  // namespace

void ShowPresetValues(HWND window, int n, const FontSpec& preset) {
  const PresetControlIds& panel = kPresetControls[n - 1];
  SetDecimal(window, panel.height, preset.height);
  SetDecimal(window, panel.width, preset.width);
  SetDecimal(window, panel.weight, preset.weight);
  ShowPresetFace(window, panel.face, preset.face);
}

void ShowPresetFace(HWND window, int faceBoxId, const std::string& face) {
  // The match ignores case and starts from the top of the list.
  const LRESULT found = SendDlgItemMessageA(window, faceBoxId, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>(face.c_str()));
  SendDlgItemMessageA(window, faceBoxId, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
  // No item selected leaves the box's edit field empty, and a save would store
  // "MS Shell Dlg" in place of the user's face.
  if (found == CB_ERR) SetDlgItemTextA(window, faceBoxId, face.c_str());
}

void ReadPresetFace(HWND window, int faceBoxId, std::string& face) {
  const std::string text = ReadControlText(window, faceBoxId);
  face = text.size() >= 2 ? text : std::string(kStandardDialogFace);
}

std::string SelectedFaceText(HWND window, int faceBoxId) {
  const LRESULT index = SendDlgItemMessageA(window, faceBoxId, CB_GETCURSEL, 0, 0);
  const LRESULT length = index == CB_ERR ? CB_ERR : SendDlgItemMessageA(window, faceBoxId, CB_GETLBTEXTLEN, index, 0);
  if (length == CB_ERR) return ReadControlText(window, faceBoxId);
  std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
  SendDlgItemMessageA(window, faceBoxId, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buffer.data()));
  return std::string(buffer.data());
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

void PreviewAllPresets(HWND window) {
  for (int n = 1; n <= kPresetCount; ++n) {
    const FontSpec& preset = FontSettings.presets[n - 1];
    PreviewPreset(window, kPresetControls[n - 1].preview, preset.height, preset.width, preset.weight, preset.face);
  }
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
