/*
 * Prepares the DLL's settings file, has GDI create fonts, and judges the record that GDI reports
 * back. Request builds a record, CreateAndRead sends it through gdi32 and reads the result, and
 * IsActiveFont or IsUntouched compares that result with the request. ModelessDialogFont and
 * ModalDialogFont reach the same kind of result through a real dialog, sharing one template and
 * one reader. WriteSettings has to run before the DLL loads for its values to count.
 */
#include "PluginFonts.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <vector>

#include "SettingsFiles.h"

namespace fonthooktest {

void WriteSettings(const ActiveSettings& s) {
  // CreateDirectoryA makes just the last folder of a path, hence two calls. It fails when the
  // folder exists already, which does no harm here, so the result is ignored.
  CreateDirectoryA(testsupport::HarrowfenFolder().c_str(), nullptr);
  CreateDirectoryA(testsupport::GlintworkFolder().c_str(), nullptr);
  std::ostringstream ini;
  ini << "[Default]\r\nMode=" << s.mode << "\r\nHeight=" << s.height << "\r\nWidth=" << s.width
      << "\r\nWeight=" << s.weight << "\r\nFace=" << s.face << "\r\n";
  testsupport::WriteFile(testsupport::SettingsFile(), ini.str());
}

CreateFontFn GdiCreateFontIndirectW() {
  // GetModuleHandleW finds a module that is already loaded and adds no reference, so there is
  // nothing to release.
  HMODULE gdi = GetModuleHandleW(L"gdi32.dll");
  return reinterpret_cast<CreateFontFn>(reinterpret_cast<void*>(GetProcAddress(gdi, "CreateFontIndirectW")));
}

LOGFONTW Request(const std::wstring& face, LONG height) {
  LOGFONTW r;
  // Zeroes the fields not named below and the whole face, which supplies the terminator for the
  // copy at the end.
  std::memset(&r, 0, sizeof r);
  r.lfHeight = height;
  r.lfWidth = 2;
  r.lfEscapement = 0;
  r.lfWeight = FW_NORMAL;
  r.lfItalic = 1;
  r.lfUnderline = 1;
  r.lfCharSet = DEFAULT_CHARSET;
  r.lfQuality = ANTIALIASED_QUALITY;
  r.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  // Copies at most 31 units, so the last one stays null: a face of 40 letters is cut to 31.
  std::memcpy(r.lfFaceName, face.data(), std::min<size_t>(face.size(), LF_FACESIZE - 1) * sizeof(WCHAR));
  return r;
}

bool CreateAndRead(const LOGFONTW& request, LOGFONTW& got) {
  HFONT font = GdiCreateFontIndirectW()(&request);
  if (font == nullptr) return false;
  // Reached once a font exists; when creation fails, got keeps what the caller had in it.
  std::memset(&got, 0, sizeof got);
  // GetObjectW returns the number of bytes it stored, so a partial record counts as a failure.
  const bool read = GetObjectW(font, sizeof got, &got) == sizeof got;
  DeleteObject(font);
  return read;
}

namespace {

// Compares the ten fields that a substitution must leave alone. Height, width, weight and face are
// left to the two callers, which expect different values there.
bool SameOtherFields(const LOGFONTW& a, const LOGFONTW& b) {
  return a.lfEscapement == b.lfEscapement && a.lfOrientation == b.lfOrientation && a.lfItalic == b.lfItalic &&
         a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
         a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
         a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily;
}

// Turns each char into one wchar_t without a code page, so the face names used with it must be
// plain ASCII.
std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

}  // namespace

bool IsActiveFont(const LOGFONTW& got, const LOGFONTW& request, const ActiveSettings& active) {
  return got.lfHeight == active.height && got.lfWidth == active.width && got.lfWeight == active.weight &&
         std::wstring(got.lfFaceName) == Widen(active.face) && SameOtherFields(got, request);
}

bool IsUntouched(const LOGFONTW& got, const LOGFONTW& request) {
  return got.lfHeight == request.lfHeight && got.lfWidth == request.lfWidth && got.lfWeight == request.lfWeight &&
         std::wstring(got.lfFaceName) == std::wstring(request.lfFaceName) && SameOtherFields(got, request);
}

namespace {

// DLGTEMPLATE with DS_SETFONT, no controls, "MS Shell Dlg" at 8 points.
std::vector<WORD> DialogTemplate() {
  // The header is 18 bytes, so nine WORDs, all zero to begin with.
  std::vector<WORD> t(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
  // Valid until the first push_back below, which may move the vector's storage; the header must be
  // filled before that.
  auto* head = reinterpret_cast<DLGTEMPLATE*>(t.data());
  head->style = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION;
  head->cdit = 0;
  head->cx = 120;
  head->cy = 60;
  t.push_back(0);  // no menu
  t.push_back(0);  // the standard dialog class
  for (wchar_t c : std::wstring(L"Font probe")) t.push_back(c);
  t.push_back(0);
  // Because of DS_SETFONT, the dialog manager expects the point size and the face right after the
  // title.
  t.push_back(8);  // point size
  for (wchar_t c : std::wstring(L"MS Shell Dlg")) t.push_back(c);
  t.push_back(0);
  // Evens the length out to whole DWORDs. The present texts give 9 + 2 + 11 + 1 + 13 = 36 words,
  // so nothing is added.
  if (t.size() % 2) t.push_back(0);
  return t;
}

// Carries the answer out of the modal dialog's procedure. It stays false if WM_INITDIALOG never
// arrives.
struct ProbeResult {
  bool seen = false;
  LOGFONTW font{};
};

// The font still belongs to the dialog, so it is read while the window exists and not deleted
// here. A null answer means the dialog uses the system font, which counts as a failure.
bool ReadDialogFont(HWND dialog, LOGFONTW& got) {
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  return font != nullptr && GetObjectW(font, sizeof got, &got) == sizeof got;
}

INT_PTR CALLBACK ModelessProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

INT_PTR CALLBACK ModalProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  // The pointer that ModalDialogFont passed as the creation parameter.
  auto* result = reinterpret_cast<ProbeResult*>(lParam);
  result->seen = ReadDialogFont(dialog, result->font);
  // Ends the dialog during its initialization, so the modal loop returns without waiting for a
  // user.
  EndDialog(dialog, 1);
  return TRUE;
}

}  // namespace

bool ModelessDialogFont(HWND owner, LOGFONTW& got) {
  const std::vector<WORD> t = DialogTemplate();
  HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(t.data()),
                                           owner, ModelessProc, 0);
  if (dialog == nullptr) return false;
  // Must come before DestroyWindow, which ends the dialog and the font made for it.
  const bool read = ReadDialogFont(dialog, got);
  DestroyWindow(dialog);
  return read;
}

bool ModalDialogFont(HWND owner, LOGFONTW& got) {
  const std::vector<WORD> t = DialogTemplate();
  ProbeResult result;
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(t.data()), owner,
                          ModalProc, reinterpret_cast<LPARAM>(&result));
  // The call above returns after the dialog has ended, so result is complete. On failure got
  // receives a zeroed record, whereas the modeless variant leaves it alone when no window is made.
  got = result.font;
  return result.seen;
}

std::wstring Describe(const LOGFONTW& f) {
  std::wostringstream s;
  // Gives text such as "Tahoma" h-21 w11 wt600 i1 u0. The flags are cast to int because a BYTE
  // would be printed as a character.
  s << L"\"" << f.lfFaceName << L"\" h" << f.lfHeight << L" w" << f.lfWidth << L" wt" << f.lfWeight << L" i"
    << int(f.lfItalic) << L" u" << int(f.lfUnderline);
  return s.str();
}

}  // namespace fonthooktest
