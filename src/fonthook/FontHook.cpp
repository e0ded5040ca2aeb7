#include "fonthook/FontHook.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "settings/ActiveFontCell.h"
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

// The key modes look at bit 0 only: "pressed since the previous query".
bool F12PressedSinceLastQuery() { return (GetAsyncKeyState(VK_F12) & 1) != 0; }

bool ModeLetsSubstitute() {
  const int32_t mode = FontSettings.mode.load(std::memory_order_relaxed);
  if (mode == Allowlist) return F12PressedSinceLastQuery();
  if (mode == Blocklist) return !F12PressedSinceLastQuery();
  return true;  // Normal, and any value from the file outside the three
}

bool IsStandardDialogFace(const WCHAR* face) {
  for (int i = 0; i < kFaceUnitsCompared; ++i)
    if (face[i] != kStandardDialogFaceW[i]) return false;
  return true;
}

}  // namespace

HFONT WINAPI FontHook(const LOGFONTW* request) {
  // The key query comes first in the key modes, for every request, as the
  // user's F12 press is judged per request whatever font it asks for.
  if (!ModeLetsSubstitute() || request == nullptr) return RealCreateFontIndirectW(request);
  if (!IsStandardDialogFace(request->lfFaceName)) return RealCreateFontIndirectW(request);
  if (request->lfHeight != -11 && request->lfHeight != 0) return RealCreateFontIndirectW(request);

  // The caller's record stays untouched; GDI gets a copy with the active font.
  // The face is overwritten whole, so only the fields before it are copied: a
  // short fixed copy instead of a string move of the whole record.
  GdiFontRecord active;
  PublishedActiveFont.Read(active);
  LOGFONTW substituted;
  std::memcpy(&substituted, request, offsetof(LOGFONTW, lfFaceName));
  substituted.lfHeight = active.height;
  substituted.lfWidth = active.width;
  substituted.lfWeight = active.weight;
  static_assert(sizeof(substituted.lfFaceName) == sizeof(active.face));
  std::memcpy(substituted.lfFaceName, active.face, sizeof(substituted.lfFaceName));
  return RealCreateFontIndirectW(&substituted);
}
