#include "settings/ActiveFontCell.h"

#include <algorithm>
#include <cstring>

#include "settings/WidenFaceName.h"
#include "settings/FontSettings.h"

namespace {

// Two UTF-16 units to a word, in memory order, so that each word moves with
// one plain load or store.
uint32_t PackUnits(const WCHAR* face, int word) {
  uint32_t packed;
  std::memcpy(&packed, face + 2 * word, sizeof packed);
  return packed;
}

void UnpackUnits(uint32_t packed, WCHAR* face, int word) { std::memcpy(face + 2 * word, &packed, sizeof packed); }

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
  const uint32_t start = sequence_.load(std::memory_order_relaxed);
  sequence_.store(start + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  height_.store(record.height, std::memory_order_relaxed);
  width_.store(record.width, std::memory_order_relaxed);
  weight_.store(record.weight, std::memory_order_relaxed);
  for (int i = 0; i < kWords; ++i) face_[i].store(PackUnits(record.face, i), std::memory_order_relaxed);
  sequence_.store(start + 2, std::memory_order_release);
}

void ActiveFontCell::Read(GdiFontRecord& out) const {
  for (unsigned spins = 0;; ++spins) {
    const uint32_t before = sequence_.load(std::memory_order_acquire);
    if ((before & 1) == 0) {
      out.height = height_.load(std::memory_order_relaxed);
      out.width = width_.load(std::memory_order_relaxed);
      out.weight = weight_.load(std::memory_order_relaxed);
      for (int i = 0; i < kWords; ++i) UnpackUnits(face_[i].load(std::memory_order_relaxed), out.face, i);
      std::atomic_thread_fence(std::memory_order_acquire);
      if (sequence_.load(std::memory_order_relaxed) == before) return;
    }
    // A writer is between its two counter stores: a few dozen stores. If it
    // was pre-empted there, give it the processor instead of spinning.
    if (spins >= 64) SwitchToThread(); else YieldProcessor();
  }
}

ActiveFontCell PublishedActiveFont{InitialRecord()};

void PublishActiveFont() { PublishedActiveFont.Publish(ToGdiFontRecord(FontSettings.activeFont)); }
