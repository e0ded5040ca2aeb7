#include "ui/NumberField.h"

#include <cstddef>
#include <vector>

std::string ReadControlText(HWND control) {
  if (control == nullptr) return std::string();
  const int length = GetWindowTextLengthA(control);
  std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  GetWindowTextA(control, buffer.data(), static_cast<int>(buffer.size()));
  return std::string(buffer.data());
}

std::string ReadControlText(HWND window, int controlId) { return ReadControlText(GetDlgItem(window, controlId)); }

bool ParseWholeNumber(const std::string& text, int32_t& value) {
  // An optional sign, first and only first, then one or more ASCII digits.
  size_t next = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) next = 1;
  if (next == text.size()) return false;

  // The magnitude is checked after every digit, so it never passes 2^31 by
  // more than one digit's worth; leading zeros leave it at 0.
  const uint64_t limit = negative ? uint64_t(1) << 31 : (uint64_t(1) << 31) - 1;
  uint64_t magnitude = 0;
  for (; next < text.size(); ++next) {
    const char c = text[next];
    if (c < '0' || c > '9') return false;
    magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
    // Out of range whatever follows: either more digits (still out of range)
    // or anything else (not a whole number).
    if (magnitude > limit) return false;
  }
  value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
  return true;
}

bool ReadWholeNumber(HWND field, int32_t& value) { return ParseWholeNumber(ReadControlText(field), value); }

bool ReadWholeNumber(HWND window, int controlId, int32_t& value) {
  return ParseWholeNumber(ReadControlText(window, controlId), value);
}
