// The settings state as static initialisation leaves it, and the published
// active font that FontHook reads from other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "settings/ActiveFontCell.h"
#include "settings/FontSettings.h"

namespace {

TEST(FontSettingsAtLoad, HoldsTheBuiltInValues) {
  EXPECT_EQ(FontSettings.mode.load(), Normal);
  EXPECT_EQ(FontSettings.activeFont, (FontSpec{0, 0, 0, "MS Shell Dlg"}));
  EXPECT_EQ(FontSettings.lastPreset, 0);
  const FontSpec expected[] = {{-8, 4, 0, "MS Shell Dlg"},
                               {-21, 11, 0, "MS Shell Dlg"},
                               {-27, 14, 0, "MS Shell Dlg"},
                               {-35, 17, 0, "MS Shell Dlg"}};
  for (int n = 1; n <= kPresetCount; ++n) {
    EXPECT_EQ(FontSettings.presets[n - 1], expected[n - 1]) << "preset " << n;
    EXPECT_EQ(FactoryPresets[n - 1].ToSpec(), expected[n - 1]) << "factory preset " << n;
  }

  GdiFontRecord published{};
  PublishedActiveFont.Read(published);
  EXPECT_EQ(published.height, 0);
  EXPECT_EQ(published.width, 0);
  EXPECT_EQ(published.weight, 0);
  EXPECT_EQ(std::wstring(published.face), L"MS Shell Dlg");
}

TEST(GdiFontRecordOf, CutsLongFacesTo31UnitsAndZeroFills) {
  struct Case {
    std::string face;
    std::wstring expected;
  } cases[] = {
      {"", L""},
      {"Arial", L"Arial"},
      {std::string(31, 'x'), std::wstring(31, L'x')},
      {std::string(32, 'y'), std::wstring(31, L'y')},
      {std::string(63, 'z'), std::wstring(31, L'z')},
  };
  for (const Case& c : cases) {
    const GdiFontRecord r = ToGdiFontRecord(FontSpec{-5, 6, 700, c.face});
    EXPECT_EQ(r.height, -5);
    EXPECT_EQ(r.width, 6);
    EXPECT_EQ(r.weight, 700);
    EXPECT_EQ(std::wstring(r.face), c.expected) << c.face;
    for (size_t i = c.expected.size(); i < LF_FACESIZE; ++i) EXPECT_EQ(r.face[i], 0) << c.face << " unit " << i;
  }
}

// Readers on several threads never see a mixture of two published fonts,
// whether they read a record or fill a LOGFONTW as the hook does; in the
// LOGFONTW every field but the four published ones stays as the reader set it.
TEST(ActiveFontCellTest, ReadersSeeWholeRecordsWhileTheWriterSwaps) {
  // Every field and every word of the face differs between neighbours, so a
  // word from another record shows wherever it lands.
  const FontSpec fonts[] = {{-11, 0, 400, "A"},
                            {-30, 12, 700, std::string(31, 'W')},
                            {0, 0, 0, "Courier New"},
                            {-7, 3, 100, ""},
                            {-40, 20, 900, std::string(17, 'k')}};
  std::vector<GdiFontRecord> records;
  for (const FontSpec& f : fonts) records.push_back(ToGdiFontRecord(f));
  ActiveFontCell cell(records[0]);

  LOGFONTW callerFields;
  std::memset(&callerFields, 0xA5, sizeof callerFields);
  const auto matches = [&](int32_t height, int32_t width, int32_t weight, const WCHAR* face) {
    for (size_t i = 0; i < records.size(); ++i)
      if (height == records[i].height && width == records[i].width && weight == records[i].weight &&
          std::memcmp(face, records[i].face, sizeof records[i].face) == 0)
        return static_cast<int>(i);
    return -1;
  };

  constexpr int kReaders = 4;
  constexpr long kMinimumReadsPerReader = 200000;
  constexpr long kMinimumSwaps = 200000;
  std::atomic<bool> writerDone{false};
  std::atomic<int> readersPastMinimum{0};
  std::atomic<long> mixtures{0}, fieldsTouched{0}, reads{0};
  std::vector<std::atomic<long>> seenPerRecord(records.size());
  std::vector<std::thread> readers;
  for (int t = 0; t < kReaders; ++t)
    readers.emplace_back([&, t] {
      for (long n = 0; n < kMinimumReadsPerReader || !writerDone; ++n) {
        int match;
        if ((n + t) % 2 == 0) {
          GdiFontRecord seen;
          cell.Read(seen);
          match = matches(seen.height, seen.width, seen.weight, seen.face);
        } else {
          LOGFONTW font = callerFields;
          cell.ApplyTo(font);
          match = matches(font.lfHeight, font.lfWidth, font.lfWeight, font.lfFaceName);
          LOGFONTW others = font;
          others.lfHeight = callerFields.lfHeight;
          others.lfWidth = callerFields.lfWidth;
          others.lfWeight = callerFields.lfWeight;
          std::memcpy(others.lfFaceName, callerFields.lfFaceName, sizeof others.lfFaceName);
          if (std::memcmp(&others, &callerFields, sizeof others) != 0) ++fieldsTouched;
        }
        if (match < 0) ++mixtures; else ++seenPerRecord[match];
        ++reads;
        if (n + 1 == kMinimumReadsPerReader) ++readersPastMinimum;
      }
    });
  long swaps = 0;
  for (; swaps < kMinimumSwaps || readersPastMinimum < kReaders; ++swaps)
    cell.Publish(records[swaps % records.size()]);
  writerDone = true;
  for (auto& t : readers) t.join();

  EXPECT_EQ(mixtures.load(), 0) << "of " << reads.load() << " reads";
  EXPECT_EQ(fieldsTouched.load(), 0);
  // The reads really did overlap the swaps: more than one record was seen.
  int distinct = 0;
  for (auto& seen : seenPerRecord) distinct += seen > 0;
  EXPECT_GT(distinct, 1) << "after " << swaps << " swaps";
}

}  // namespace
