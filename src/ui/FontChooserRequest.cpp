#include "ui/FontChooserRequest.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "fonthook/FontHook.h"
#include "settings/DisplayScale.h"

namespace {

void SetFace(LOGFONTA& font, const char* face, size_t length) {
  // Cut to 31 characters so that the field always ends with its terminator.
  std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
  std::memcpy(font.lfFaceName, face, std::min<size_t>(length, LF_FACESIZE - 1));
}

size_t FaceLength(const LOGFONTA& font) { return strnlen(font.lfFaceName, LF_FACESIZE); }

// The family of the (TrueType) font selected into `dc`, as the font's own
// names give it: GetTextFace would repeat a substitute's name (Wine does),
// and the chooser lists families. Without one the face stays as it was.
void TakeFamilyInUse(HDC dc, LOGFONTA& font) {
  alignas(OUTLINETEXTMETRICA) char metrics[1024];
  auto* outline = reinterpret_cast<OUTLINETEXTMETRICA*>(metrics);
  const UINT size = GetOutlineTextMetricsA(dc, 0, nullptr);
  if (size == 0 || size > sizeof metrics || GetOutlineTextMetricsA(dc, size, outline) == 0) return;
  // The names follow the record, each at its offset from the record's start.
  const size_t at = reinterpret_cast<size_t>(outline->otmpFamilyName);
  if (at == 0 || at >= size) return;
  const char* family = metrics + at;
  const size_t length = strnlen(family, size - at);
  if (length != 0 && length != size - at) SetFace(font, family, length);
}

// The face GDI makes of the standard dialog font at the request's size,
// asked for around the font hook, which would answer it with the active font.
void TakeStandardFaceInUse(LOGFONTA& request) {
  LOGFONTW standard{};
  standard.lfHeight = request.lfHeight;
  standard.lfWeight = request.lfWeight;
  for (size_t i = 0; kStandardDialogFace[i] != '\0'; ++i) standard.lfFaceName[i] = kStandardDialogFace[i];
  HFONT font = RealCreateFontIndirectW(&standard);
  if (font == nullptr) return;
  if (HDC dc = CreateCompatibleDC(nullptr)) {
    HGDIOBJ previous = SelectObject(dc, font);
    TakeFamilyInUse(dc, request);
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

bool ShowsAs(LOGFONTA answer, LOGFONTA request, int dpi) {
  // Copies, each face ended within its field whatever the chooser wrote.
  answer.lfFaceName[LF_FACESIZE - 1] = request.lfFaceName[LF_FACESIZE - 1] = '\0';
  return lstrcmpiA(answer.lfFaceName, request.lfFaceName) == 0 &&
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
  if (preset.face == kStandardDialogFace) TakeStandardFaceInUse(request);
  return request;
}

FontSpec PresetFromFontChooser(const FontSpec& preset, const LOGFONTA& request, const LOGFONTA& answer, int dpi) {
  if (ShowsAs(answer, request, dpi)) return preset;
  return FontSpec{ScaleFromDpi(answer.lfHeight, dpi), ScaleFromDpi(answer.lfWidth, dpi), answer.lfWeight,
                  std::string(answer.lfFaceName, FaceLength(answer))};
}
