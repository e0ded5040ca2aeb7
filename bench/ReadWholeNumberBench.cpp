// The cost of reading one number field: the first read compiles the pattern,
// every later one reuses it.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "ui/NumberField.h"

namespace {

double Microseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return double(to.QuadPart - from.QuadPart) * 1e6 / double(frequency.QuadPart);
}

}  // namespace

int main() {
  HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr, nullptr, nullptr);
  CreateWindowExA(0, "EDIT", "-2147483648", WS_CHILD, 0, 0, 80, 20, parent, reinterpret_cast<HMENU>(INT_PTR(7)),
                  nullptr, nullptr);
  int32_t value = 0;
  LARGE_INTEGER a, b, c;
  QueryPerformanceCounter(&a);
  ReadWholeNumber(parent, 7, value);
  QueryPerformanceCounter(&b);
  const int count = 20000;
  for (int i = 0; i < count; ++i) ReadWholeNumber(parent, 7, value);
  QueryPerformanceCounter(&c);
  std::printf("BENCH\tread_whole_number_first\t%.1f\tus\n", Microseconds(a, b));
  std::printf("BENCH\tread_whole_number\t%.2f\tus\n", Microseconds(b, c) / count);
  DestroyWindow(parent);
  return value == INT32_MIN ? 0 : 1;
}
