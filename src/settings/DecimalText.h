#pragma once
// A signed 32-bit integer as decimal text, exactly as "%i" writes it, without
// the C library's formatted printing: that brings its floating-point
// formatter into the DLL for what is a handful of digits.
#include <cstddef>
#include <cstdint>
#include <string>

template <typename Char>
std::basic_string<Char> DecimalText(int32_t value) {
  // Unsigned, so that the magnitude of INT32_MIN fits.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  Char digits[10];
  size_t count = 0;
  do {
    digits[count++] = static_cast<Char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  std::basic_string<Char> text;
  if (value < 0) text += static_cast<Char>('-');
  while (count > 0) text += digits[--count];
  return text;
}
