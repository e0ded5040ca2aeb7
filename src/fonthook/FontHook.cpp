#include "fonthook/FontHook.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fonthook/DialogFontDpi.h"
#include "settings/ActiveFontCell.h"
#include "settings/DisplayScale.h"
#include "settings/FontSettings.h"

namespace {

// Read at run time from the import table: a compiler may resolve the address
// of an imported function in a static initialiser to the module's own import
// stub instead, and then the pointer would not be GDI's function.
CreateFontIndirectWFn ImportedCreateFontIndirectW() {
  CreateFontIndirectWFn imported = &CreateFontIndirectW;
  return imported;
}

}  // namespace

// GDI's function as this module imports it; the hooking layer turns it into
// the trampoline when the hook is installed.
CreateFontIndirectWFn RealCreateFontIndirectW = ImportedCreateFontIndirectW();

namespace {

// The host's standard dialog font, compared with its terminator: 13 units.
constexpr WCHAR kStandardDialogFaceW[] = L"MS Shell Dlg";
constexpr int kFaceUnitsCompared = 13;
static_assert(sizeof(kStandardDialogFaceW) / sizeof(WCHAR) == kFaceUnitsCompared);

// The 13 units are compared as three 8-byte pieces and the terminator: a few
// loads and one branch instead of a test and a branch per unit. Each piece is
// four units as they lie in memory.
static_assert(std::endian::native == std::endian::little);
constexpr uint64_t FourUnits(int first) {
  uint64_t piece = 0;
  for (int i = 3; i >= 0; --i) piece = piece << 16 | kStandardDialogFaceW[first + i];
  return piece;
}

uint64_t LoadFourUnits(const WCHAR* face, int first) {
  uint64_t piece;
  std::memcpy(&piece, face + first, sizeof piece);
  return piece;
}

bool IsStandardDialogFace(const WCHAR* face) {
  const uint64_t difference = (LoadFourUnits(face, 0) ^ FourUnits(0)) | (LoadFourUnits(face, 4) ^ FourUnits(4)) |
                              (LoadFourUnits(face, 8) ^ FourUnits(8)) | (face[12] ^ kStandardDialogFaceW[12]);
  return difference == 0;
}

// The key modes look at bit 0 only: "pressed since the previous query".
bool F12PressedSinceLastQuery() { return (GetAsyncKeyState(VK_F12) & 1) != 0; }

bool ModeLetsSubstitute() {
  const int32_t mode = FontSettings.mode.load(std::memory_order_relaxed);
  if (mode == Allowlist) return F12PressedSinceLastQuery();
  if (mode == Blocklist) return !F12PressedSinceLastQuery();
  return true;  // Normal, and any value from the file outside the three
}

// Copies `count` bytes of the record from `field` on: fields the substitute
// keeps from the caller.
void CopyFields(LOGFONTW& to, const LOGFONTW& from, size_t field, size_t count) {
  std::memcpy(reinterpret_cast<unsigned char*>(&to) + field, reinterpret_cast<const unsigned char*>(&from) + field,
              count);
}

}  // namespace

// One function with the whole decision and the copy, and calls only to the
// key query, the DPI and on to GDI: measured, this beat splitting off the
// substitution or the key modes, whose extra jumps cost more than the frame
// they save.
HFONT WINAPI FontHook(const LOGFONTW* request) {
  // The key query comes first in the key modes, for every request, as the
  // user's F12 press is judged per request whatever font it asks for.
  if (!ModeLetsSubstitute() || request == nullptr) return RealCreateFontIndirectW(request);
  // Every other face costs the comparison alone: the display scale is looked
  // at only for the standard dialog face.
  if (!IsStandardDialogFace(request->lfFaceName)) return RealCreateFontIndirectW(request);
  const int dpi = StandardDialogFontDpi(request->lfHeight);
  if (dpi == 0) return RealCreateFontIndirectW(request);

  // The caller's record stays untouched; GDI gets a copy with the active font.
  // Each byte of the copy is written once: the caller's escapement and
  // orientation, its eight one-byte fields, then the active font's four fields.
  LOGFONTW substitute;
  CopyFields(substitute, *request, offsetof(LOGFONTW, lfEscapement),
             offsetof(LOGFONTW, lfWeight) - offsetof(LOGFONTW, lfEscapement));
  CopyFields(substitute, *request, offsetof(LOGFONTW, lfItalic),
             offsetof(LOGFONTW, lfFaceName) - offsetof(LOGFONTW, lfItalic));
  PublishedActiveFont.ApplyTo(substitute);
  // The stored sizes are pixels at 96 DPI: a dialog at another scale gets
  // them scaled, so that it looks as it does at 100 %.
  if (dpi != kStandardDpi) {
    substitute.lfHeight = ScaleToDpi(substitute.lfHeight, dpi);
    substitute.lfWidth = ScaleToDpi(substitute.lfWidth, dpi);
  }
  return RealCreateFontIndirectW(&substitute);
}
