#include "ChooseFontStandIn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>

namespace uitest {

namespace {

// What the stand-in in place holds; the replacements are plain functions.
struct StandInState {
  bool inPlace = false;
  ChooseFontFn replacement = nullptr;
  LibraryRefusal refusal = LibraryRefusal::None;
  ChooseFontFn real = nullptr;
  int functionRequests = 0;
  std::vector<LibraryRequest> libraryRequests;
};
StandInState state;

bool IsComdlg32(const wchar_t* name) {
  const size_t length = std::wcslen(name);
  constexpr wchar_t kName[] = L"comdlg32.dll";
  constexpr size_t kLength = sizeof(kName) / sizeof(kName[0]) - 1;
  if (length < kLength || _wcsicmp(name + length - kLength, kName) != 0) return false;
  return length == kLength || name[length - kLength - 1] == L'\\' || name[length - kLength - 1] == L'/';
}

FARPROC WINAPI StandInGetProcAddress(HMODULE module, LPCSTR name) {
  // The test program's own import: the real function.
  FARPROC found = GetProcAddress(module, name);
  if (IS_INTRESOURCE(name) || std::strcmp(name, "ChooseFontA") != 0) return found;
  ++state.functionRequests;
  state.real = reinterpret_cast<ChooseFontFn>(reinterpret_cast<void*>(found));
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(state.replacement));
}

HMODULE WINAPI StandInLoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags) {
  if (name == nullptr || !IsComdlg32(name)) return LoadLibraryExW(name, file, flags);
  state.libraryRequests.push_back({name, flags});
  if (state.refusal == LibraryRefusal::Library ||
      (state.refusal == LibraryRefusal::SearchFlag && (flags & LOAD_LIBRARY_SEARCH_SYSTEM32) != 0)) {
    SetLastError(state.refusal == LibraryRefusal::Library ? ERROR_MOD_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return LoadLibraryExW(name, file, flags);
}

}  // namespace

ChooseFontStandIn::ChooseFontStandIn(HMODULE plugin, ChooseFontFn replacement, LibraryRefusal refusal)
    : findFunction_(plugin, "kernel32.dll", "GetProcAddress", reinterpret_cast<void*>(&StandInGetProcAddress)),
      loadLibrary_(plugin, "kernel32.dll", "LoadLibraryExW", reinterpret_cast<void*>(&StandInLoadLibraryExW)) {
  EXPECT_FALSE(state.inPlace) << "two stand-ins for the font chooser at once";
  state = StandInState{};
  state.inPlace = true;
  state.replacement = replacement;
  state.refusal = refusal;
}

ChooseFontStandIn::~ChooseFontStandIn() { state.inPlace = false; }

int ChooseFontStandIn::functionRequests() const { return state.functionRequests; }
std::vector<LibraryRequest> ChooseFontStandIn::libraryRequests() const { return state.libraryRequests; }
ChooseFontFn ChooseFontStandIn::Real() { return state.real; }

}  // namespace uitest
