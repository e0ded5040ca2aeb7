#include "settings/DisplayScale.h"

namespace {

// value * numerator / denominator, both positive.
int32_t ScaleClamped(int32_t value, int numerator, int denominator) {
  const int64_t product = int64_t{value} * numerator;
  const int64_t half = denominator / 2;
  const int64_t rounded = (product < 0 ? product - half : product + half) / denominator;
  if (rounded > INT32_MAX) return INT32_MAX;
  if (rounded < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(rounded);
}

}  // namespace

int32_t ScaleToDpi(int32_t value, int dpi) { return ScaleClamped(value, dpi, kStandardDpi); }

int32_t ScaleFromDpi(int32_t value, int dpi) { return dpi > 0 ? ScaleClamped(value, kStandardDpi, dpi) : value; }
