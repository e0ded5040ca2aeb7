#pragma once
// Pictures of the program's own windows, taken by the program itself so that
// they come out the same under Xvfb, on a desktop and on Windows, and stored
// as plain 24-bit BMP files for other tools to convert.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testhost {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows from the top

  bool empty() const { return pixels.empty(); }
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The whole window, frame and caption included, as the window paints itself
// (a copy from its window DC); an empty picture if the window cannot be drawn.
Picture CaptureWindow(HWND window);

bool WriteBmp(const Picture& picture, const std::wstring& path);
// Reads a BMP as WriteBmp writes it (24 or 32 bits, uncompressed).
bool ReadBmp(const std::wstring& path, Picture& picture);

}  // namespace testhost
