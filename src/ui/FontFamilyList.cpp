#include "ui/FontFamilyList.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

std::vector<std::string> FontFamilyList;

namespace {

// The names listed so far, beside the list while one enumeration runs: the
// enumeration reports each family once per character set, and a scan of the
// whole list for every report grows with the square of the number of fonts.
std::unordered_set<std::string>* listedNames = nullptr;

// The callback receives ENUMLOGFONTEXA records for EnumFontFamiliesExA.
int CALLBACK CollectFontName(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM) {
  const auto* full = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
  const char* text = reinterpret_cast<const char*>(full->elfFullName);
  std::string name(text, strnlen(text, LF_FULLFACESIZE));
  if (!name.empty() && name[0] == '@') return 1;
  if (listedNames->insert(name).second) FontFamilyList.push_back(std::move(name));
  return 1;
}

// No exception may unwind through GDI: one (out of memory) ends the
// enumeration, keeping the names collected so far.
int CALLBACK CollectFontNameGuarded(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM data) {
  try {
    return CollectFontName(font, metrics, type, data);
  } catch (...) {
    return 0;
  }
}

}  // namespace

void EnumerateFontFamilies() {
  // Same bytes, same name: the set finds exactly what a scan of the list
  // would, duplicates the list may already hold included. It is built before
  // the screen's context is taken, so that running out of memory here leaks
  // no context.
  std::unordered_set<std::string> listed(FontFamilyList.begin(), FontFamilyList.end());
  HDC screen = GetDC(nullptr);
  if (screen != nullptr) {
    listedNames = &listed;
    LOGFONTA everyFamily{};
    everyFamily.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExA(screen, &everyFamily, CollectFontNameGuarded, 0, 0);
    listedNames = nullptr;
    ReleaseDC(nullptr, screen);
  }
  // std::string orders by char_traits<char>, which compares bytes as unsigned
  // values, a prefix before its extensions.
  std::sort(FontFamilyList.begin(), FontFamilyList.end());
}

void AddFontFamiliesToFaceBoxes(const SettingsControls& controls) {
  // Drawing stays off while the boxes fill: otherwise each add updates the
  // box's list scroll bar and marks it for painting again, a thousand times
  // over on a machine with a thousand fonts. The window is not shown yet.
  for (const PresetControls& panel : controls.presets) SendMessageA(panel.face, WM_SETREDRAW, FALSE, 0);
  // Each box sorts for itself (CBS_SORT); the list's order only fixes the
  // order of insertion.
  for (const std::string& name : FontFamilyList)
    for (const PresetControls& panel : controls.presets)
      SendMessageA(panel.face, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  for (const PresetControls& panel : controls.presets) SendMessageA(panel.face, WM_SETREDRAW, TRUE, 0);
}
