#pragma once
// Heights and widths in the settings are pixels at 100 % display scale
// (96 DPI), whatever the scale the file was written at: a file means the same
// on every screen. These convert them to and from the DPI a font is made for.
#include <windows.h>

#include <cstdint>

inline constexpr int kStandardDpi = 96;

// A stored height or width as a font at `dpi` asks for it: 0 stays 0 (GDI's
// default), the sign is kept (cell or character height), rounded to nearest.
inline int32_t ScaleToDpi(int32_t value, int dpi) { return MulDiv(value, dpi, kStandardDpi); }

// A height or width asked for at `dpi`, as it is stored.
inline int32_t ScaleFromDpi(int32_t value, int dpi) { return MulDiv(value, kStandardDpi, dpi); }
