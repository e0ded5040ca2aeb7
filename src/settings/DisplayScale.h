#pragma once
// Heights and widths in the settings are pixels at 100 % display scale
// (96 DPI), whatever the scale the file was written at: a file means the same
// on every screen. These convert them to and from the DPI a font is made for.
#include <windows.h>

#include <cstdint>

inline constexpr int kStandardDpi = 96;

// value * numerator / denominator (both positive), rounded to nearest with
// halves away from zero as MulDiv rounds; a result beyond what a LONG holds
// is clamped to its limit with the sign kept, where MulDiv would give -1.
inline int32_t ScaleClamped(int32_t value, int numerator, int denominator) {
  const int64_t product = int64_t{value} * numerator;
  const int64_t half = denominator / 2;
  const int64_t rounded = (product < 0 ? product - half : product + half) / denominator;
  if (rounded > INT32_MAX) return INT32_MAX;
  if (rounded < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(rounded);
}

// A stored height or width as a font at `dpi` asks for it: 0 stays 0 (GDI's
// default), the sign is kept (cell or character height), rounded to nearest.
inline int32_t ScaleToDpi(int32_t value, int dpi) { return ScaleClamped(value, dpi, kStandardDpi); }

// A height or width asked for at `dpi`, as it is stored; at no DPI it stays.
inline int32_t ScaleFromDpi(int32_t value, int dpi) {
  return dpi > 0 ? ScaleClamped(value, kStandardDpi, dpi) : value;
}
