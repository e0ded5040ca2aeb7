// Saves a picture of the settings window, opened through the real DLL in the
// stand-in host, as settings-window.bmp beside this program. Fails when the
// capture is blank.
#include <windows.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "SettingsFiles.h"
#include "StandInHost.h"

namespace {

BOOL CALLBACK MatchSettingsWindow(HWND window, LPARAM param) {
  char text[64] = {};
  GetWindowTextA(window, text, sizeof text);
  if (std::string(text) != "Harrowfen's Glintwork") return TRUE;
  *reinterpret_cast<HWND*>(param) = window;
  return FALSE;
}

HWND FindSettingsWindow() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), MatchSettingsWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

size_t DistinctColours(const DWORD* pixels, size_t count) {
  std::set<DWORD> colours;
  for (size_t i = 0; i < count && colours.size() < 1000; ++i) colours.insert(pixels[i] & 0xFFFFFF);
  return colours.size();
}

bool WriteBmp(const std::wstring& path, const BITMAPINFOHEADER& header, const void* pixels) {
  const DWORD imageBytes = header.biWidth * 4 * (header.biHeight < 0 ? -header.biHeight : header.biHeight);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + imageBytes;
  FILE* out = _wfopen(path.c_str(), L"wb");
  if (out == nullptr) return false;
  bool ok = fwrite(&file, sizeof file, 1, out) == 1 && fwrite(&header, sizeof header, 1, out) == 1 &&
            fwrite(pixels, imageBytes, 1, out) == 1;
  return fclose(out) == 0 && ok;
}

}  // namespace

int main() {
  const std::wstring path = testhost::ProgramFolder() + L"settings-window.bmp";
  testsupport::RemoveSettings();
  testhost::StandInHost host;
  if (host.Load(GLINTWORK_DLL_FILE) != 1) {
    std::fprintf(stderr, "cannot load the plug-in (error %lu)\n", host.lastError);
    return 1;
  }
  host.RunCommand(host.CommandIdOf("HFGW_GUI"));
  testhost::StandInHost::PumpMessages();
  HWND window = FindSettingsWindow();
  if (window == nullptr) {
    std::fprintf(stderr, "no settings window\n");
    return 1;
  }
  // Let the window and its controls paint before the capture.
  SetForegroundWindow(window);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  for (int i = 0; i < 10; ++i) {
    testhost::StandInHost::PumpMessages();
    Sleep(20);
  }

  RECT r{};
  GetWindowRect(window, &r);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = r.right - r.left;
  header.biHeight = -(r.bottom - r.top);  // top-down rows
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, bitmap);
  const size_t count = static_cast<size_t>(header.biWidth) * static_cast<size_t>(-header.biHeight);

  // PrintWindow asks the window to draw itself; Wine's draws only the client
  // background, without frame or controls. Then the screen's own pixels of
  // the window (it is in front, nothing covers it) are the picture.
  const char* method = "PrintWindow";
  const BOOL printed = PrintWindow(window, memory, 0);
  GdiFlush();
  if (!printed || DistinctColours(static_cast<const DWORD*>(bits), count) < 3) {
    method = "window copy";
    HDC windowDc = GetWindowDC(window);
    BitBlt(memory, 0, 0, header.biWidth, -header.biHeight, windowDc, 0, 0, SRCCOPY);
    ReleaseDC(window, windowDc);
    GdiFlush();
  }

  auto* pixels = static_cast<DWORD*>(bits);
  const size_t colours = DistinctColours(pixels, count);
  // GDI leaves the fourth byte 0, which picture tools read as transparent.
  for (size_t i = 0; i < count; ++i) pixels[i] |= 0xFF000000u;
  const bool written = WriteBmp(path, header, bits);

  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
  ReleaseDC(nullptr, screen);
  std::printf("%ls: %ldx%ld by %s, %zu colours\n", path.c_str(), header.biWidth, -header.biHeight, method, colours);
  // A frame, buttons, fields and text give many shades; a blank capture few.
  return written && colours >= 8 ? 0 : 1;
}
