#pragma once
// What the benchmark programs share: one monotonic clock, and the figure line
// that scripts/bench.sh gathers into its table.
#include <windows.h>

#include <cstdio>

namespace bench {

inline double Seconds() {
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

inline void PrintFigure(const char* name, double value, const char* unit) {
  std::printf("BENCH\t%s\t%.2f\t%s\n", name, value, unit);
}

}  // namespace bench
