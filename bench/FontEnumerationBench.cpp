// The system's share of the settings window's font enumeration in a process
// that has used a font but not enumerated fonts before, beside the same call
// once more: Wine gathers each face's description at a process's first
// enumeration, so the first window of a host session pays the difference.
// Prints BENCH lines.
#include <windows.h>

#include "BenchClock.h"
#include "CountingEnumeration.h"

namespace {

// One font made and used, as the host's windows have done before the settings
// window opens: Wine's font system is started, no enumeration has run yet.
void UseOneFont() {
  HDC screen = GetDC(nullptr);
  HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  HGDIOBJ before = SelectObject(screen, font);
  TEXTMETRICA metrics;
  GetTextMetricsA(screen, &metrics);
  SelectObject(screen, before);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);
}

}  // namespace

int main() {
  double start = bench::Seconds();
  UseOneFont();
  const double firstFont = 1000.0 * (bench::Seconds() - start);
  long reports = 0;
  const double first = bench::TimeCountingEnumeration(&reports);
  double again = 0;
  for (int i = 0; i < 5; ++i) {
    const double ms = bench::TimeCountingEnumeration(&reports);
    again = i == 0 || ms < again ? ms : again;
  }
  bench::PrintFigure("font_first_use_in_process", firstFont, "ms");
  bench::PrintFigure("font_enumeration_first_in_process", first, "ms");
  bench::PrintFigure("font_enumeration_again_min", again, "ms");
  std::printf("BENCH\tfont_enumeration_reports\t%ld\treports\n", reports);
  return 0;
}
