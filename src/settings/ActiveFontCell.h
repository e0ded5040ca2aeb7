#pragma once
// The active font in the form FontHook hands to GDI, published for readers on
// any thread.
//
// FontHook runs on every font creation in the process, on any thread, while
// the user-interface thread may be replacing the active font. It must never
// see half a face, never wait behind a writer for long and never allocate.
// We keep a fixed-size record (the face already widened and cut to fit
// lfFaceName) behind a sequence counter: the one writer (the user-interface
// thread) makes the counter odd, stores the record and makes it even again; a
// reader copies the record and retries if the counter moved or was odd. Every
// word is an atomic, so there is no data race, and a read is about twenty
// plain loads. A lock would make every font creation in the host take it; an
// atomic pointer to immutable snapshots would need a way to retire old ones
// while a reader may still hold them.
#include <windows.h>

#include <atomic>
#include <cstdint>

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
  // Any thread; lock-free, allocation-free.
  void Read(GdiFontRecord& out) const;

 private:
  static constexpr int kWords = LF_FACESIZE / 2;

  std::atomic<uint32_t> sequence_{0};
  std::atomic<int32_t> height_{0};
  std::atomic<int32_t> width_{0};
  std::atomic<int32_t> weight_{0};
  std::atomic<uint32_t> face_[kWords] = {};
};

extern ActiveFontCell PublishedActiveFont;

// FontSettings.activeFont in GDI's form: widened, cut to 31 units, zero-filled.
GdiFontRecord ToGdiFontRecord(const FontSpec& font);

// Converts FontSettings.activeFont to GDI's form and publishes it. Every writer
// of activeFont calls this once its change is complete.
void PublishActiveFont();
