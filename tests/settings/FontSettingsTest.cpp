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

// Readers on several threads never see a mixture of two published fonts.
TEST(ActiveFontCellTest, ReadersSeeWholeRecordsWhileTheWriterSwaps) {
  const FontSpec fonts[] = {{-11, 0, 400, "A"}, {-30, 12, 700, std::string(31, 'W')}, {0, 0, 0, "Courier New"}};
  std::vector<GdiFontRecord> records;
  for (const FontSpec& f : fonts) records.push_back(ToGdiFontRecord(f));
  ActiveFontCell cell(records[0]);

  std::atomic<bool> stop{false};
  std::atomic<long> mixtures{0}, reads{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&] {
      while (!stop) {
        GdiFontRecord seen;
        cell.Read(seen);
        bool whole = false;
        for (const GdiFontRecord& r : records)
          whole |= seen.height == r.height && seen.width == r.width && seen.weight == r.weight &&
                   std::memcmp(seen.face, r.face, sizeof r.face) == 0;
        if (!whole) ++mixtures;
        ++reads;
      }
    });
  for (int i = 0; i < 200000; ++i) cell.Publish(records[i % 3]);
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(mixtures.load(), 0) << "of " << reads.load() << " reads";
  EXPECT_GT(reads.load(), 0);
}

}  // namespace
