// Several threads create the standard dialog font through FontHook and real
// GDI while the user-interface thread keeps swapping the active font: each
// font must carry one whole active font.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fonthook/FontHook.h"
#include "settings/ActiveFontCell.h"
#include "settings/FontSettings.h"

namespace {

bool SameFont(const LOGFONTW& got, const GdiFontRecord& want) {
  return got.lfHeight == want.height && got.lfWidth == want.width && got.lfWeight == want.weight &&
         std::memcmp(got.lfFaceName, want.face, sizeof want.face) == 0;
}

TEST(FontHookStress, EverySubstitutedFontCarriesOneWholeActiveFont) {
  // Faces of different lengths, so that a face half replaced shows as a mix.
  const FontSpec fonts[] = {
      {-13, 5, 400, "A"},
      {-29, 13, 700, std::string(31, 'W')},
      {-7, 3, 100, "Courier New"},
      {0, 0, 0, ""},
      {-40, 20, 900, "Tahoma"},
  };
  std::vector<GdiFontRecord> records;
  for (const FontSpec& f : fonts) records.push_back(ToGdiFontRecord(f));

  RealCreateFontIndirectW = &CreateFontIndirectW;
  FontSettings.mode = Normal;
  FontSettings.activeFont = fonts[0];
  PublishActiveFont();

  LOGFONTW request{};
  request.lfHeight = -11;
  request.lfItalic = 1;
  std::wcscpy(request.lfFaceName, L"MS Shell Dlg");

  constexpr int kThreads = 4;
  constexpr long kMinimumFontsPerThread = 2000;
  constexpr long kMinimumSwaps = 5000;
  std::atomic<bool> writerDone{false};
  std::atomic<long> mixtures{0}, failures{0}, fonts_made{0};
  std::atomic<int> readersPastMinimum{0};
  std::vector<std::atomic<long>> seenPerFont(records.size());

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (long n = 0; n < kMinimumFontsPerThread || !writerDone; ++n) {
        HFONT font = FontHook(&request);
        LOGFONTW got{};
        if (font == nullptr || GetObjectW(font, sizeof got, &got) != sizeof got) {
          ++failures;
        } else {
          int match = -1;
          for (size_t i = 0; i < records.size(); ++i)
            if (SameFont(got, records[i])) match = static_cast<int>(i);
          if (match < 0 || got.lfItalic != 1) ++mixtures; else ++seenPerFont[match];
        }
        if (font != nullptr) DeleteObject(font);
        ++fonts_made;
        if (n + 1 == kMinimumFontsPerThread) ++readersPastMinimum;
      }
    });

  // The writer, as the user-interface thread does it: change, then publish.
  long swaps = 0;
  for (; swaps < kMinimumSwaps || readersPastMinimum < kThreads; ++swaps) {
    FontSettings.activeFont = fonts[swaps % std::size(fonts)];
    PublishActiveFont();
  }
  writerDone = true;
  for (auto& t : threads) t.join();

  EXPECT_EQ(mixtures.load(), 0) << "of " << fonts_made.load() << " fonts";
  EXPECT_EQ(failures.load(), 0);
  // The run really did overlap the swaps: more than one font was handed out.
  int distinct = 0;
  for (auto& seen : seenPerFont) distinct += seen > 0;
  EXPECT_GT(distinct, 1) << "after " << swaps << " swaps";

  FontSettings.activeFont = FontSpec{0, 0, 0, kStandardDialogFace};
  PublishActiveFont();
}

}  // namespace
