#pragma once
// The settings window's font enumeration with a callback that only counts:
// the system's own share of what the window's enumeration costs.
#include <windows.h>

#include "BenchClock.h"

namespace bench {

inline int CALLBACK CountFontReport(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM count) {
  ++*reinterpret_cast<long*>(count);
  return 1;
}

// Milliseconds for one enumeration of every family and character set;
// reports receives the number of fonts reported.
inline double TimeCountingEnumeration(long* reports) {
  *reports = 0;
  const double start = Seconds();
  HDC screen = GetDC(nullptr);
  LOGFONTA everyFamily{};
  everyFamily.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExA(screen, &everyFamily, CountFontReport, reinterpret_cast<LPARAM>(reports), 0);
  ReleaseDC(nullptr, screen);
  return 1000.0 * (Seconds() - start);
}

}  // namespace bench
