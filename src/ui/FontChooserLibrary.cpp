#include "ui/FontChooserLibrary.h"

#include <string>

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

namespace {

constexpr wchar_t kLibrary[] = L"comdlg32.dll";

// From the system folder alone, never from the host's folder or the current one.
HMODULE LoadSystemLibrary(const wchar_t* name) {
  HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module != nullptr || GetLastError() != ERROR_INVALID_PARAMETER) return module;
  // A system without the LOAD_LIBRARY_SEARCH flags (Windows 7 before its
  // loader update) refuses the flag: the library's full path there, whose
  // folder is searched first for what it imports.
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(folder, length) + L'\\' + name;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

ChooseFontAFn FindChooseFont() {
  // Only the window's thread comes here.
  static ChooseFontAFn chooseFont = nullptr;
  if (chooseFont != nullptr) return chooseFont;
  HMODULE library = LoadSystemLibrary(kLibrary);
  if (library == nullptr) return nullptr;
  chooseFont = reinterpret_cast<ChooseFontAFn>(reinterpret_cast<void*>(GetProcAddress(library, "ChooseFontA")));
  // Kept once found: the plug-in stays loaded as long as the process, and so
  // does what it found.
  if (chooseFont == nullptr) FreeLibrary(library);
  return chooseFont;
}
