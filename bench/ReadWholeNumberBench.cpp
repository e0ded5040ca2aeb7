// The cost of reading one number field, beside its floor: fetching the same
// text with ReadControlText alone, which every read does first. The difference
// is what deciding and converting the text costs; that part is also timed on
// its own, beside std::regex matching the same text against the language's
// pattern, ^[+-]?\d+$.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <regex>
#include <string>

#include "BenchClock.h"
#include "ui/NumberField.h"

namespace {

constexpr int kFieldId = 7;
constexpr int kRounds = 15;
constexpr int kReadsPerRound = 2000;

// Microseconds per call of each of the two reads: the best round of each,
// the rounds alternating between them, so that other load on the machine
// (which only ever adds time) falls on both alike.
template <typename ReadA, typename ReadB>
void BestMicrosecondsPerRead(ReadA readA, ReadB readB, double& a, double& b) {
  a = b = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    double start = bench::Seconds();
    for (int i = 0; i < kReadsPerRound; ++i) readA();
    a = std::min(a, (bench::Seconds() - start) * 1e6 / kReadsPerRound);
    start = bench::Seconds();
    for (int i = 0; i < kReadsPerRound; ++i) readB();
    b = std::min(b, (bench::Seconds() - start) * 1e6 / kReadsPerRound);
  }
}

}  // namespace

int main() {
  HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr, nullptr, nullptr);
  HWND field = CreateWindowExA(0, "EDIT", "-2147483648", WS_CHILD, 0, 0, 80, 20, parent,
                               reinterpret_cast<HMENU>(INT_PTR(kFieldId)), nullptr, nullptr);
  int32_t value = 0;
  size_t textBytes = 0;
  // Through the field's handle, as the settings window reads its fields.
  auto readNumber = [&] { ReadWholeNumber(field, value); };
  auto readText = [&] { textBytes += ReadControlText(field).size(); };

  const double first = bench::Seconds();
  readNumber();
  bench::PrintFigure("read_whole_number_first", (bench::Seconds() - first) * 1e6, "us");
  const bool firstValueRight = value == INT32_MIN;

  double readUs = 0, floorUs = 0;
  BestMicrosecondsPerRead(readNumber, readText, readUs, floorUs);
  bench::PrintFigure("read_whole_number", readUs, "us");
  bench::PrintFigure("read_whole_number_floor_read_control_text", floorUs, "us");

  // A paste of leading zeros before the value.
  SetWindowTextA(field, (std::string(40, '0') + "42").c_str());
  BestMicrosecondsPerRead(readNumber, readText, readUs, floorUs);
  bench::PrintFigure("read_whole_number_42_after_40_zeros", readUs, "us");
  bench::PrintFigure("read_whole_number_42_after_40_zeros_floor", floorUs, "us");

  // The text alone: the matcher, and the pattern it stands for.
  const std::string text = "-2147483648";
  const std::regex pattern("^[+-]?\\d+$", std::regex::ECMAScript);
  size_t matched = 0;
  auto parse = [&] { matched += ParseWholeNumber(text, value) ? 1 : 0; };
  auto match = [&] { matched += std::regex_match(text, pattern) ? 1 : 0; };
  BestMicrosecondsPerRead(parse, match, readUs, floorUs);
  bench::PrintFigure("parse_whole_number_text", readUs * 1000, "ns");
  bench::PrintFigure("parse_whole_number_text_regex_reference", floorUs * 1000, "ns");

  DestroyWindow(parent);
  return firstValueRight && value == INT32_MIN && matched == 2u * kRounds * kReadsPerRound && textBytes > 0 ? 0 : 1;
}
