#include "ui/PresetPanel.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "fonthook/DialogFontDpi.h"
#include "settings/DecimalText.h"
#include "settings/DisplayScale.h"
#include "settings/WidenFaceName.h"
#include "ui/NumberField.h"
#include "ui/WindowDpi.h"

namespace {

// The font each preview label holds, by preset; the window owns them.
HFONT previewFonts[kPresetCount] = {};
// What each of them was made from (heights and widths at 96 DPI), so that a
// change of the window's DPI can make them again from the same values, not
// from its fields, which may hold anything by then.
struct PreviewedValues {
  int32_t height = 0, width = 0, weight = 0;
  std::string face;
};
PreviewedValues previewedValues[kPresetCount];

void SetDecimal(HWND field, int32_t value) { SetWindowTextA(field, DecimalText<char>(value).c_str()); }

// The standard dialog font as a preset: the font hook gives it the active
// font wherever a dialog asks for it.
bool IsStandardDialogPreset(const std::string& face, int32_t height) {
  return IsDialogFontHeightAtAnyDpi(height) && face == kStandardDialogFace;
}

}  // namespace

void ShowPresetValues(const PresetControls& panel, const FontSpec& preset) {
  SetDecimal(panel.numbers[0], preset.height);
  SetDecimal(panel.numbers[1], preset.width);
  SetDecimal(panel.numbers[2], preset.weight);
  ShowPresetFace(panel.face, preset.face);
}

void ShowPresetFace(HWND faceBox, const std::string& face) {
  // The match ignores case and starts from the top of the list.
  const LRESULT found =
      SendMessageA(faceBox, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(face.c_str()));
  SendMessageA(faceBox, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
  // No item selected leaves the box's edit field empty, and a save would store
  // "MS Shell Dlg" in place of the user's face.
  if (found == CB_ERR) SetWindowTextA(faceBox, face.c_str());
}

void ReadPresetFace(HWND faceBox, std::string& face) {
  const std::string text = ReadControlText(faceBox);
  face = text.size() >= 2 ? text : std::string(kStandardDialogFace);
}

std::string SelectedFaceText(HWND faceBox) {
  const LRESULT index = SendMessageA(faceBox, CB_GETCURSEL, 0, 0);
  const LRESULT length = index == CB_ERR ? CB_ERR : SendMessageA(faceBox, CB_GETLBTEXTLEN, index, 0);
  if (length == CB_ERR) return ReadControlText(faceBox);
  std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
  SendMessageA(faceBox, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buffer.data()));
  return std::string(buffer.data());
}

void PreviewPreset(const SettingsControls& controls, int n, int32_t height, int32_t width, int32_t weight,
                   std::string face) {
  if (face.size() < 2) face = kStandardDialogFace;
  PreviewedValues values{height, width, weight, face};

  // Stored heights and widths are pixels at 96 DPI: the preview shows the
  // preset as a dialog at the window's scale gets it. The standard dialog
  // font is what such a dialog asks for, 8 points at that scale (0 stays 0).
  const int dpi = WindowDpi(controls.window);
  if (IsStandardDialogPreset(face, height))
    height = height == 0 ? 0 : PointsToHeight(kStandardDialogPoints, dpi);
  else
    height = ScaleToDpi(height, dpi);
  width = ScaleToDpi(width, dpi);

  LOGFONTW request{};
  request.lfHeight = height;
  request.lfWidth = width;
  request.lfWeight = weight;
  // Cut to 31 units so that the face always ends within the field.
  const std::wstring wide = WidenFaceName(face);
  std::copy_n(wide.begin(), std::min<size_t>(wide.size(), LF_FACESIZE - 1), request.lfFaceName);

  // By name, so that the font hook sees the preview like any other request,
  // as made for a window at this DPI: the system may tell the hook another
  // (Wine tells every window the same).
  HFONT font = nullptr;
  {
    const DialogFontsForWindowAt madeFor(dpi);
    font = CreateFontIndirectW(&request);
  }
  if (font == nullptr) return;

  // IsWindow answers from the process's own window table, without the server.
  HWND label = controls.preset(n).preview;
  if (!IsWindow(label)) {
    // No label to hold it (the window is gone): it would only leak.
    DeleteObject(font);
    return;
  }
  SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  if (previewFonts[n - 1] != nullptr) DeleteObject(previewFonts[n - 1]);
  previewFonts[n - 1] = font;
  previewedValues[n - 1] = std::move(values);
}

void RedrawPreviews(const SettingsControls& controls) {
  for (int n = 1; n <= kPresetCount; ++n) {
    if (previewFonts[n - 1] == nullptr) continue;
    // A copy: PreviewPreset replaces what it was made from.
    const PreviewedValues values = previewedValues[n - 1];
    PreviewPreset(controls, n, values.height, values.width, values.weight, values.face);
  }
}

void PreviewAllPresets(const SettingsControls& controls) {
  for (int n = 1; n <= kPresetCount; ++n) {
    const FontSpec& preset = FontSettings.presets[n - 1];
    PreviewPreset(controls, n, preset.height, preset.width, preset.weight, preset.face);
  }
}

void DeletePreviewFonts(const SettingsControls& controls) {
  for (int n = 1; n <= kPresetCount; ++n) {
    if (previewFonts[n - 1] == nullptr) continue;
    // The label must not keep a handle that is about to be freed.
    SendMessageW(controls.preset(n).preview, WM_SETFONT, 0, FALSE);
    DeleteObject(previewFonts[n - 1]);
    previewFonts[n - 1] = nullptr;
  }
}
