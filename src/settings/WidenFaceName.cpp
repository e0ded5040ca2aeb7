/*
 * Converts in two passes, one to measure and one to fill, with a bytewise fallback when measuring
 * fails.
 */
#include "settings/WidenFaceName.h"

#include <windows.h>

std::wstring WidenFaceName(const std::string& face) {
  if (face.empty()) return std::wstring();
  const int bytes = static_cast<int>(face.size());
  // MultiByteToWideChar keeps embedded nulls and maps ASCII one to one.
  const int units = MultiByteToWideChar(CP_ACP, 0, face.data(), bytes, nullptr, 0);
  if (units <= 0) {
    std::wstring plain;
    // One unit per byte: 0x41 stays 'A', 0xE9 becomes '?'.
    for (unsigned char c : face) plain.push_back(c < 0x80 ? wchar_t(c) : L'?');
    return plain;
  }
  // The explicit byte count leaves no terminator in units.
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, face.data(), bytes, wide.data(), units);
  return wide;
}
