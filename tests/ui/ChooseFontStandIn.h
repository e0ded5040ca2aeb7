#pragma once
// Stands in for the font chooser the plug-in finds when its chooser first
// opens, through the plug-in's own imports (ImportPatch): its GetProcAddress
// answers the replacement for "ChooseFontA" and every other name as before,
// and its LoadLibraryExW can be made to refuse comdlg32. Every request the
// plug-in makes for comdlg32 is recorded. One stand-in at a time, made after
// the plug-in is loaded and before its chooser first opens (the plug-in keeps
// what it found).
#include <windows.h>
#include <commdlg.h>

#include <string>
#include <vector>

#include "ImportPatch.h"

namespace uitest {

using ChooseFontFn = BOOL(WINAPI*)(CHOOSEFONTA*);

// How LoadLibraryExW answers the plug-in's requests for comdlg32.
enum class LibraryRefusal {
  None,        // as the system does
  SearchFlag,  // as a system without LOAD_LIBRARY_SEARCH_SYSTEM32: that flag is an invalid parameter
  Library,     // as a system without comdlg32: not found, however asked
};

struct LibraryRequest {
  std::wstring name;
  DWORD flags;
};

class ChooseFontStandIn {
 public:
  // replacement null: as a comdlg32 without ChooseFontA.
  ChooseFontStandIn(HMODULE plugin, ChooseFontFn replacement, LibraryRefusal refusal = LibraryRefusal::None);
  ~ChooseFontStandIn();
  ChooseFontStandIn(const ChooseFontStandIn&) = delete;
  ChooseFontStandIn& operator=(const ChooseFontStandIn&) = delete;

  bool active() const { return findFunction_.active() && loadLibrary_.active(); }
  // How often the plug-in asked for ChooseFontA, and its requests for comdlg32.
  int functionRequests() const;
  std::vector<LibraryRequest> libraryRequests() const;

  // The real ChooseFontA, once the plug-in has found it: for a replacement
  // that records and passes on.
  static ChooseFontFn Real();

 private:
  ImportPatch findFunction_;
  ImportPatch loadLibrary_;
};

}  // namespace uitest
