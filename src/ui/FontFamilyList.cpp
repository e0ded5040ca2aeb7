#include "ui/FontFamilyList.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "ui/SettingsDialogIds.h"

std::vector<std::string> FontFamilyList;

namespace {

// The callback receives ENUMLOGFONTEXA records for EnumFontFamiliesExA.
int CALLBACK CollectFontName(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM) {
  const auto* full = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
  const char* text = reinterpret_cast<const char*>(full->elfFullName);
  std::string name(text, strnlen(text, LF_FULLFACESIZE));
  if (!name.empty() && name[0] == '@') return 1;
  if (std::find(FontFamilyList.begin(), FontFamilyList.end(), name) == FontFamilyList.end())
    FontFamilyList.push_back(std::move(name));
  return 1;
}

}  // namespace

void EnumerateFontFamilies() {
  HDC screen = GetDC(nullptr);
  if (screen != nullptr) {
    LOGFONTA everyFamily{};
    everyFamily.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExA(screen, &everyFamily, CollectFontName, 0, 0);
    ReleaseDC(nullptr, screen);
  }
  // std::string orders by char_traits<char>, which compares bytes as unsigned
  // values, a prefix before its extensions.
  std::sort(FontFamilyList.begin(), FontFamilyList.end());
}

void AddFontFamiliesToFaceBoxes(HWND window) {
  // Each box sorts for itself (CBS_SORT); the list's order only fixes the
  // order of insertion.
  for (const std::string& name : FontFamilyList)
    for (const PresetControlIds& preset : kPresetControls)
      SendDlgItemMessageA(window, preset.face, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
}
