/*
 * Copies a window's pixels into a Picture and moves Pictures to and from BMP files. CaptureWindow
 * draws through an off-screen 32-bit bitmap, WriteBmp stores 24-bit rows from the bottom up, and
 * ReadBmp turns either row order back into rows from the top. Blue is the low byte in memory and
 * the first byte in the file, so a captured picture comes back from its file unchanged.
 */
#include "Picture.h"

#include <cstdio>
#include <cstring>

namespace testhost {

Picture CaptureWindow(HWND window) {
  Picture picture;
  RECT r{};
  if (!GetWindowRect(window, &r) || r.right <= r.left || r.bottom <= r.top) return picture;
  const int width = r.right - r.left, height = r.bottom - r.top;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // The bitmap owns the memory behind bits, so the pixels must be copied out before it is deleted.
  // At 32 bits per pixel the rows have no padding, and one running index covers the whole image.
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  // Either of the two may have succeeded alone, so each is released on its own.
  if (dc == nullptr || bitmap == nullptr) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (dc != nullptr) DeleteDC(dc);
    return picture;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  // Paint what is pending first, so that every control has drawn its text,
  // then copy the window as it stands. Wine's PrintWindow draws neither the
  // frame nor the child controls; a copy from the window's own DC has both.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  HDC windowDc = GetWindowDC(window);
  const bool drawn = windowDc != nullptr && BitBlt(dc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY) != FALSE;
  if (windowDc != nullptr) ReleaseDC(window, windowDc);
  // GDI may still hold the copy in its batch; it has to finish before bits is read directly.
  GdiFlush();
  if (drawn) {
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<size_t>(width) * height);
    const auto* src = static_cast<const uint32_t*>(bits);
    // The top byte of a 32-bit BI_RGB pixel has no defined value; clearing it lets pixels be
    // compared as plain numbers.
    for (size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = src[i] & 0xFFFFFF;
  }
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return picture;
}

namespace {

void Put16(std::vector<unsigned char>& out, uint32_t v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(std::vector<unsigned char>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
uint32_t Get16(const unsigned char* p) { return p[0] | (p[1] << 8); }
uint32_t Get32(const unsigned char* p) { return Get16(p) | (Get16(p + 2) << 16); }

}  // namespace

bool WriteBmp(const Picture& picture, const std::wstring& path) {
  if (picture.empty()) return false;
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets a stride of
  // 16.
  const uint32_t stride = (static_cast<uint32_t>(picture.width) * 3 + 3) & ~3u;
  const uint32_t imageSize = stride * static_cast<uint32_t>(picture.height);
  std::vector<unsigned char> out;
  // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
  // first pixel row.
  out.reserve(54 + imageSize);
  out.push_back('B');
  out.push_back('M');
  Put32(out, 54 + imageSize);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(picture.width));
  Put32(out, static_cast<uint32_t>(picture.height));  // positive: rows from the bottom
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, imageSize);
  Put32(out, 2835);  // 72 dpi
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = picture.height - 1; y >= 0; --y) {
    for (int x = 0; x < picture.width; ++x) {
      const uint32_t p = picture.At(x, y);
      out.push_back(static_cast<unsigned char>(p));
      out.push_back(static_cast<unsigned char>(p >> 8));
      out.push_back(static_cast<unsigned char>(p >> 16));
    }
    for (uint32_t pad = static_cast<uint32_t>(picture.width) * 3; pad < stride; ++pad) out.push_back(0);
  }
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // Closing writes out what is still buffered and can fail too; it comes first in the test so that
  // the file is closed even after a short write.
  return std::fclose(f) == 0 && ok;
}

bool ReadBmp(const std::wstring& path, Picture& picture) {
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (f == nullptr) return false;
  std::vector<unsigned char> data;
  unsigned char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.insert(data.end(), chunk, chunk + n);
  std::fclose(f);
  // The size test comes first because it covers each header byte read below. Every refusal returns
  // before picture is changed.
  if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t offset = Get32(&data[10]);
  const int32_t width = static_cast<int32_t>(Get32(&data[18]));
  const int32_t rawHeight = static_cast<int32_t>(Get32(&data[22]));
  const uint32_t bpp = Get16(&data[28]);
  const uint32_t compression = Get32(&data[30]);
  if (width <= 0 || rawHeight == 0 || (bpp != 24 && bpp != 32) || compression != BI_RGB) return false;
  const int height = rawHeight < 0 ? -rawHeight : rawHeight;
  const uint64_t stride = (static_cast<uint64_t>(width) * (bpp / 8) + 3) & ~3ull;
  // A file shorter than its header promises is refused here, before the row loop indexes into
  // data.
  if (offset + stride * height > data.size()) return false;
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(static_cast<size_t>(width) * height, 0);
  for (int row = 0; row < height; ++row) {
    const unsigned char* src = &data[offset + stride * row];
    // With a positive height the file starts at the bottom: of 3 rows, file row 0 becomes y = 2.
    const int y = rawHeight > 0 ? height - 1 - row : row;
    for (int x = 0; x < width; ++x, src += bpp / 8)
      picture.pixels[static_cast<size_t>(y) * width + x] = src[0] | (src[1] << 8) | (src[2] << 16);
  }
  return true;
}

}  // namespace testhost
