#pragma once
// Calls FontHook directly, with RealCreateFontIndirectW pointed at a recorder
// that keeps exactly what GDI would have received.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "fonthook/FontHook.h"
#include "settings/ActiveFontCell.h"
#include "settings/FontSettings.h"

namespace fonthooktest {

struct GdiCall {
  int count = 0;
  const LOGFONTW* pointer = nullptr;
  LOGFONTW record{};
};

inline GdiCall g_gdi;
inline HFONT g_gdiResult = reinterpret_cast<HFONT>(0x5A5A);
inline DWORD g_gdiLastError = 0;

inline HFONT WINAPI RecordingCreateFont(const LOGFONTW* request) {
  ++g_gdi.count;
  g_gdi.pointer = request;
  if (request != nullptr) g_gdi.record = *request;
  if (g_gdiLastError != 0) SetLastError(g_gdiLastError);
  return g_gdiResult;
}

// A request as the host makes it, every field given a value of its own so that
// a field lost or swapped in the copy shows.
inline LOGFONTW Request(const std::wstring& face, LONG height) {
  LOGFONTW r;
  std::memset(&r, 0, sizeof r);
  r.lfHeight = height;
  r.lfWidth = 3;
  r.lfEscapement = 900;
  r.lfOrientation = 450;
  r.lfWeight = 700;
  r.lfItalic = 1;
  r.lfUnderline = 1;
  r.lfStrikeOut = 1;
  r.lfCharSet = SHIFTJIS_CHARSET;
  r.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  r.lfClipPrecision = CLIP_STROKE_PRECIS;
  r.lfQuality = CLEARTYPE_QUALITY;
  r.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  std::memcpy(r.lfFaceName, face.data(), std::min<size_t>(face.size(), LF_FACESIZE) * sizeof(WCHAR));
  return r;
}

inline void SetActiveFont(const FontSpec& font) {
  FontSettings.activeFont = font;
  PublishActiveFont();
}

class FontHookFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = RealCreateFontIndirectW;
    RealCreateFontIndirectW = &RecordingCreateFont;
    g_gdi = GdiCall{};
    g_gdiResult = reinterpret_cast<HFONT>(0x5A5A);
    g_gdiLastError = 0;
    FontSettings.mode = Normal;
    SetActiveFont(FontSpec{-21, 11, 600, "Tahoma"});
  }
  void TearDown() override {
    RealCreateFontIndirectW = saved_;
    FontSettings.mode = Normal;
    SetActiveFont(FontSpec{0, 0, 0, kStandardDialogFace});
  }

  // Calls the hook and checks that the caller's record came back unchanged.
  HFONT Call(const LOGFONTW& request) {
    const LOGFONTW before = request;
    HFONT result = FontHook(&request);
    EXPECT_EQ(std::memcmp(&before, &request, sizeof request), 0) << "the caller's record was changed";
    EXPECT_EQ(g_gdi.count, 1) << "GDI must be called exactly once";
    return result;
  }

  // Whether GDI got the caller's record itself, untouched.
  static bool PassedOn(const LOGFONTW& request) { return g_gdi.pointer == &request; }

 private:
  CreateFontIndirectWFn saved_ = nullptr;
};

}  // namespace fonthooktest
