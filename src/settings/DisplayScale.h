#pragma once
// Heights and widths in the settings are pixels at 100 % display scale
// (96 DPI), whatever the scale the file was written at: a file means the same
// on every screen. These convert them to and from the DPI a font is made for.
//
// Each rounds to nearest with halves away from zero, as MulDiv does, and
// clamps a result beyond what a LONG holds to its limit with the sign kept,
// where MulDiv would give -1. They are out of line: the 64-bit arithmetic
// inlined into the font hook would cost its every call registers on x86.
#include <cstdint>

inline constexpr int kStandardDpi = 96;

// A stored height or width as a font at `dpi` asks for it: 0 stays 0 (GDI's
// default), the sign is kept (cell or character height), rounded to nearest.
int32_t ScaleToDpi(int32_t value, int dpi);

// A height or width asked for at `dpi`, as it is stored; at no DPI it stays.
int32_t ScaleFromDpi(int32_t value, int dpi);
