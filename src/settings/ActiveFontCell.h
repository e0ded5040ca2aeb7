#pragma once
// The active font in the form FontHook hands to GDI, published for readers on
// any thread.
//
// FontHook runs on every font creation in the process, on any thread, while
// the user-interface thread may be replacing the active font. It must never
// see half a face, never wait behind a writer for long and never allocate.
// We keep the four fields GDI receives (the face already widened, cut to fit
// lfFaceName and zero-filled) behind a sequence counter: the one writer (the
// user-interface thread) makes the counter odd, stores the fields and makes it
// even again; a reader copies them and retries if the counter moved or was
// odd. A reader writes them straight into the LOGFONTW that goes to GDI,
// pointer-sized word by word, so a substitution costs about a dozen plain
// loads and stores on x64 and no second copy. Every word is an atomic, so
// there is no data race.
// A lock would make every font creation in the host take it. Two records with
// an index flip would still need the same counter check, because a reader can
// be overtaken by two flips while it copies; and an atomic pointer to
// immutable snapshots would need a way to retire old ones while a reader may
// still hold them.
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "settings/FontSettings.h"

struct GdiFontRecord {
  int32_t height;
  int32_t width;
  int32_t weight;
  WCHAR face[LF_FACESIZE];  // always terminated within the field, zero-filled after
};

class ActiveFontCell {
 public:
  explicit ActiveFontCell(const GdiFontRecord& initial) { Publish(initial); }

  // User-interface thread only.
  void Publish(const GdiFontRecord& record);

  // Any thread; lock-free, allocation-free. Sets lfHeight, lfWidth, lfWeight
  // and all of lfFaceName to one published record; every other field of
  // `font` stays as it is.
  void ApplyTo(LOGFONTW& font) const {
    if (!TryApplyTo(font)) ApplyToWhenContended(font);
  }

  // Any thread; lock-free, allocation-free.
  void Read(GdiFontRecord& out) const;

 private:
  // A pointer-sized word moves with one plain load or store on each architecture.
  using Word = uintptr_t;
  static constexpr size_t kSizeBytes = offsetof(LOGFONTW, lfEscapement);  // lfHeight and lfWidth
  static constexpr size_t kSizeWords = kSizeBytes / sizeof(Word);
  // The face is counted in words, not in its WCHARs: the parentheses say so.
  static constexpr size_t kFaceWords = sizeof(LOGFONTW::lfFaceName) / (sizeof(Word));
  static_assert(offsetof(LOGFONTW, lfWidth) == sizeof(int32_t) && kSizeBytes % sizeof(Word) == 0);
  static_assert(sizeof(LOGFONTW::lfFaceName) % sizeof(Word) == 0);

  // Unrolled: the loads and stores of one attempt as straight-line code.
  template <size_t... I>
  static void LoadWords(const std::atomic<Word>* from, unsigned char* to, std::index_sequence<I...>) {
    (StoreWord(to + I * sizeof(Word), from[I].load(std::memory_order_relaxed)), ...);
  }
  static void StoreWord(unsigned char* to, Word word) { std::memcpy(to, &word, sizeof word); }

  // One attempt: false when a writer was at work, and `font` must be filled again.
  bool TryApplyTo(LOGFONTW& font) const {
    unsigned char* const bytes = reinterpret_cast<unsigned char*>(&font);
    const uint32_t before = sequence_.load(std::memory_order_acquire);
    LoadWords(size_, bytes + offsetof(LOGFONTW, lfHeight), std::make_index_sequence<kSizeWords>());
    font.lfWeight = weight_.load(std::memory_order_relaxed);
    LoadWords(face_, bytes + offsetof(LOGFONTW, lfFaceName), std::make_index_sequence<kFaceWords>());
    std::atomic_thread_fence(std::memory_order_acquire);
    return (before & 1) == 0 && sequence_.load(std::memory_order_relaxed) == before;
  }

  // Out of line: the retries, with their yields, stay off the hook's path.
  void ApplyToWhenContended(LOGFONTW& font) const;

  // One cache line for the counter and the first words; nothing else of the
  // process shares the cell's lines and invalidates them in every reader.
  alignas(64) std::atomic<uint32_t> sequence_{0};
  std::atomic<int32_t> weight_{0};
  std::atomic<Word> size_[kSizeWords] = {};  // lfHeight, then lfWidth, as in memory
  std::atomic<Word> face_[kFaceWords] = {};
};

extern ActiveFontCell PublishedActiveFont;

// FontSettings.activeFont in GDI's form: widened, cut to 31 units, zero-filled.
GdiFontRecord ToGdiFontRecord(const FontSpec& font);

// Converts FontSettings.activeFont to GDI's form and publishes it. Every writer
// of activeFont calls this once its change is complete.
void PublishActiveFont();
