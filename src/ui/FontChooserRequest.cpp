#include "ui/FontChooserRequest.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "fonthook/FontHook.h"
#include "settings/DisplayScale.h"
#include "settings/WidenFaceName.h"

namespace {

std::string FaceOf(const LOGFONTA& font) { return std::string(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE)); }

void SetFace(LOGFONTA& font, const char* face, size_t length) {
  // Cut to 31 characters so that the field always ends with its terminator.
  std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
  std::memcpy(font.lfFaceName, face, std::min<size_t>(length, LF_FACESIZE - 1));
}

// The family of the font selected into `dc`, as the font's own names give it:
// GetTextFace would repeat a substitute's name (Wine does), and the chooser
// lists families.
bool FamilyInUse(HDC dc, LOGFONTA& font) {
  alignas(OUTLINETEXTMETRICA) char metrics[1024];
  auto* outline = reinterpret_cast<OUTLINETEXTMETRICA*>(metrics);
  const UINT size = GetOutlineTextMetricsA(dc, 0, nullptr);
  if (size == 0 || size > sizeof metrics || GetOutlineTextMetricsA(dc, size, outline) == 0) return false;
  // The names follow the record, each at its offset from the record's start.
  const size_t at = reinterpret_cast<size_t>(outline->otmpFamilyName);
  if (at == 0 || at >= size) return false;
  const char* family = metrics + at;
  const size_t length = strnlen(family, size - at);
  if (length == 0 || length == size - at) return false;
  SetFace(font, family, length);
  return true;
}

// The face GDI makes of the request, asked for around the font hook, which
// would answer the standard dialog font with the active one.
void TakeFaceInUse(LOGFONTA& request) {
  LOGFONTW wide{};
  wide.lfHeight = request.lfHeight;
  wide.lfWeight = request.lfWeight;
  const std::wstring face = WidenFaceName(FaceOf(request));
  std::copy_n(face.begin(), std::min<size_t>(face.size(), LF_FACESIZE - 1), wide.lfFaceName);
  HFONT font = RealCreateFontIndirectW(&wide);
  if (font == nullptr) return;
  if (HDC dc = CreateCompatibleDC(nullptr)) {
    HGDIOBJ previous = SelectObject(dc, font);
    char inUse[LF_FACESIZE] = {};
    if (!FamilyInUse(dc, request) && GetTextFaceA(dc, LF_FACESIZE, inUse) > 0 && inUse[0] != '\0')
      SetFace(request, inUse, strnlen(inUse, LF_FACESIZE));
    SelectObject(dc, previous);
    DeleteDC(dc);
  }
  DeleteObject(font);
}

// The size in whole points that the chooser shows for a height at `dpi`.
int ShownPoints(LONG height, int dpi) {
  const LONG magnitude = height == LONG_MIN ? LONG_MAX : height < 0 ? -height : height;
  return MulDiv(magnitude, 72, dpi);
}

// The height of that many points at `dpi`, with the sign of `like` (a cell
// height stays one), as large as a LONG holds at most.
LONG HeightOfPoints(int points, int dpi, LONG like) {
  const int64_t pixels = (int64_t{points} * dpi + 36) / 72;
  const LONG magnitude = pixels > LONG_MAX ? LONG_MAX : static_cast<LONG>(pixels);
  return like < 0 ? -magnitude : magnitude;
}

bool ShowsAs(const LOGFONTA& answer, const LOGFONTA& request, int dpi) {
  return lstrcmpiA(FaceOf(answer).c_str(), FaceOf(request).c_str()) == 0 &&
         ShownPoints(answer.lfHeight, dpi) == ShownPoints(request.lfHeight, dpi) &&
         (answer.lfWeight > FW_MEDIUM) == (request.lfWeight > FW_MEDIUM) &&
         (answer.lfItalic != 0) == (request.lfItalic != 0);
}

}  // namespace

int FontChooserDpi() {
  int dpi = 0;
  if (HDC screen = GetDC(nullptr)) {
    dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
  }
  return dpi > 0 ? dpi : kStandardDpi;
}

LOGFONTA FontChooserRequest(const FontSpec& preset, int dpi) {
  // All zero otherwise: ANSI_CHARSET, no effects.
  LOGFONTA request{};
  // The preset's size in whole points as stored, at 96 DPI: the chooser
  // shows that size on every screen (scaled pixels, rounded twice, could be
  // a point more).
  request.lfHeight = HeightOfPoints(ShownPoints(preset.height, kStandardDpi), dpi, preset.height);
  request.lfWidth = ScaleToDpi(preset.width, dpi);
  request.lfWeight = preset.weight;
  SetFace(request, preset.face.data(), preset.face.size());
  if (preset.face == kStandardDialogFace) TakeFaceInUse(request);
  return request;
}

FontSpec PresetFromFontChooser(const FontSpec& preset, const LOGFONTA& request, const LOGFONTA& answer, int dpi) {
  if (ShowsAs(answer, request, dpi)) return preset;
  return FontSpec{ScaleFromDpi(answer.lfHeight, dpi), ScaleFromDpi(answer.lfWidth, dpi), answer.lfWeight,
                  FaceOf(answer)};
}
