/*
 * Collects installed font names through a GDI enumeration whose callback appends to the caller's
 * vector, then filters and sorts them through a set.
 */
#include "SystemFontNames.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace uitest {
namespace {

int CALLBACK Record(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM param) {
  const auto* full = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
  const char* text = reinterpret_cast<const char*>(full->elfFullName);
  // The length is capped at the array's size, so a name filling it without a terminator is not
  // overread.
  reinterpret_cast<std::vector<std::string>*>(param)->emplace_back(text, strnlen(text, LF_FULLFACESIZE));
  return 1;
}

}  // namespace

std::vector<std::string> ReportedFullNames() {
  std::vector<std::string> names;
  HDC screen = GetDC(nullptr);
  LOGFONTA all{};
  // With the face name left empty, this reports each font once per character set, hence repeated
  // names.
  all.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExA(screen, &all, Record, reinterpret_cast<LPARAM>(&names), 0);
  ReleaseDC(nullptr, screen);
  return names;
}

std::vector<std::string> OfferedFontNames() {
  std::set<std::string> unique;
  for (const std::string& name : ReportedFullNames())
    if (name.empty() || name[0] != '@') unique.insert(name);
  return std::vector<std::string>(unique.begin(), unique.end());
}

}  // namespace uitest
