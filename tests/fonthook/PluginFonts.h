#pragma once
// For tests that load the real DLL: the settings file written before load, and
// fonts and dialogs made the way any code in the host makes them.
#include <windows.h>

#include <cstdint>
#include <string>

namespace fonthooktest {

struct ActiveSettings {
  int32_t mode = 0;
  int32_t height = -21;
  int32_t width = 9;
  int32_t weight = 700;
  std::string face = "Courier New";
};

// Writes section "Default" of settings.ini, creating the folders.
void WriteSettings(const ActiveSettings& settings);

// gdi32's CreateFontIndirectW, looked up by name: the function the hook patches.
using CreateFontFn = HFONT(WINAPI*)(const LOGFONTW*);
CreateFontFn GdiCreateFontIndirectW();

// A request as user32 makes it for a dialog: face, height, the rest plain but
// with italic set, so that a field lost in the substitution shows.
LOGFONTW Request(const std::wstring& face, LONG height);

// Creates the font through gdi32 by name and reads back what GDI holds.
// Returns false when no font came back.
bool CreateAndRead(const LOGFONTW& request, LOGFONTW& got);

// Whether GDI's record carries the active font of the settings, with the
// request's other fields kept.
bool IsActiveFont(const LOGFONTW& got, const LOGFONTW& request, const ActiveSettings& active);
// Whether GDI's record is the request itself.
bool IsUntouched(const LOGFONTW& got, const LOGFONTW& request);

// The font of a DS_SETFONT "MS Shell Dlg" 8 pt dialog, modeless and modal.
bool ModelessDialogFont(HWND owner, LOGFONTW& got);
bool ModalDialogFont(HWND owner, LOGFONTW& got);

std::wstring Describe(const LOGFONTW& font);

}  // namespace fonthooktest
