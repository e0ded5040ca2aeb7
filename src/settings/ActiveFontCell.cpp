#include "settings/ActiveFontCell.h"

#include <algorithm>
#include <cstring>

#include "settings/WidenFaceName.h"
#include "settings/FontSettings.h"

namespace {

GdiFontRecord InitialRecord() {
  return ToGdiFontRecord(FontSpec{0, 0, 0, kStandardDialogFace});
}

}  // namespace

GdiFontRecord ToGdiFontRecord(const FontSpec& font) {
  GdiFontRecord record{font.height, font.width, font.weight, {}};
  const std::wstring wide = WidenFaceName(font.face);
  // A face that does not fit with its terminator is cut to 31 units, as the
  // settings window's previews do, so a preview and a substituted font agree.
  const size_t units = std::min<size_t>(wide.size(), LF_FACESIZE - 1);
  std::memcpy(record.face, wide.data(), units * sizeof(WCHAR));
  return record;
}

void ActiveFontCell::Publish(const GdiFontRecord& record) {
  // The words in the order and form the readers put them into a LOGFONTW.
  Word size[kSizeWords];
  const int32_t heightWidth[2] = {record.height, record.width};
  static_assert(sizeof heightWidth == sizeof size);
  std::memcpy(size, heightWidth, sizeof size);
  Word face[kFaceWords];
  static_assert(sizeof face == sizeof record.face);
  std::memcpy(face, record.face, sizeof face);

  const uint32_t start = sequence_.load(std::memory_order_relaxed);
  sequence_.store(start + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  for (size_t i = 0; i < kSizeWords; ++i) size_[i].store(size[i], std::memory_order_relaxed);
  weight_.store(record.weight, std::memory_order_relaxed);
  for (size_t i = 0; i < kFaceWords; ++i) face_[i].store(face[i], std::memory_order_relaxed);
  sequence_.store(start + 2, std::memory_order_release);
}

void ActiveFontCell::ApplyToWhenContended(LOGFONTW& font) const {
  for (unsigned spins = 0; !TryApplyTo(font); ++spins) {
    // A writer is between its two counter stores: a few dozen stores. If it
    // was pre-empted there, give it the processor instead of spinning.
    if (spins >= 64) SwitchToThread(); else YieldProcessor();
  }
}

void ActiveFontCell::Read(GdiFontRecord& out) const {
  LOGFONTW font;
  ApplyTo(font);
  out.height = font.lfHeight;
  out.width = font.lfWidth;
  out.weight = font.lfWeight;
  static_assert(sizeof out.face == sizeof font.lfFaceName);
  std::memcpy(out.face, font.lfFaceName, sizeof out.face);
}

ActiveFontCell PublishedActiveFont{InitialRecord()};

void PublishActiveFont() { PublishedActiveFont.Publish(ToGdiFontRecord(FontSettings.activeFont)); }
