// The hook installed in this process by InstallFontHook, with the plug-in's
// settings state at hand: what the pointer to GDI becomes, which roads into
// GDI pass the hook, and fonts made on several threads while the active font
// keeps changing.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "OwnProcess.h"
#include "fonthook/FontHook.h"
#include "settings/ActiveFontCell.h"
#include "settings/FontSettings.h"

namespace {

using CreateFontFn = HFONT(WINAPI*)(const LOGFONTW*);

CreateFontFn GdiCreateFontIndirectW() {
  return reinterpret_cast<CreateFontFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"gdi32.dll"), "CreateFontIndirectW")));
}

LOGFONTW Read(HFONT font) {
  LOGFONTW got{};
  EXPECT_EQ(GetObjectW(font, sizeof got, &got), int(sizeof got));
  DeleteObject(font);
  return got;
}

LOGFONTW DialogFontRequest() {
  LOGFONTW request{};
  request.lfHeight = -11;
  request.lfItalic = 1;
  std::wcscpy(request.lfFaceName, L"MS Shell Dlg");
  return request;
}

class FontHookInstalled : public ::testing::Test {
 protected:
  void SetUp() override {
    FontSettings.mode = Normal;
    FontSettings.activeFont = FontSpec{-23, 10, 600, "Courier New"};
    PublishActiveFont();
  }
};

TEST_F(FontHookInstalled, PointerBecomesTheRoadToTheUnpatchedFunction) {
  // The hook, once in gdi32, stays for the rest of the process: each case
  // installs it in a process of its own.
  GLINTWORK_RUN_IN_OWN_PROCESS();
  // Before: GDI's own function, as the module imports it. After: the trampoline.
  const CreateFontFn imported = RealCreateFontIndirectW;
  EXPECT_EQ(reinterpret_cast<void*>(imported), reinterpret_cast<void*>(GdiCreateFontIndirectW()));
  InstallFontHook();
  EXPECT_NE(reinterpret_cast<void*>(RealCreateFontIndirectW), reinterpret_cast<void*>(imported));
  EXPECT_NE(reinterpret_cast<void*>(RealCreateFontIndirectW), reinterpret_cast<void*>(GdiCreateFontIndirectW()));

  const LOGFONTW request = DialogFontRequest();
  // Through the pointer: GDI itself, exactly as asked.
  LOGFONTW got = Read(RealCreateFontIndirectW(&request));
  EXPECT_EQ(got.lfHeight, -11);
  EXPECT_EQ(std::wstring(got.lfFaceName), L"MS Shell Dlg");
  // By name, and by this module's own import: the hook.
  got = Read(GdiCreateFontIndirectW()(&request));
  EXPECT_EQ(got.lfHeight, -23);
  EXPECT_EQ(std::wstring(got.lfFaceName), L"Courier New");
  got = Read(CreateFontIndirectW(&request));
  EXPECT_EQ(got.lfHeight, -23);
  EXPECT_EQ(got.lfItalic, 1);
}

TEST_F(FontHookInstalled, TheOtherFontCreatorsArriveThroughTheHook) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  InstallFontHook();
  // Inside Wine these end in CreateFontIndirectW, so the hook sees them.
  LOGFONTW got = Read(CreateFontW(0, 0, 0, 0, FW_BOLD, TRUE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                                  L"MS Shell Dlg"));
  EXPECT_EQ(got.lfHeight, -23);
  EXPECT_EQ(got.lfWeight, 600);
  EXPECT_EQ(got.lfItalic, 1);
  EXPECT_EQ(std::wstring(got.lfFaceName), L"Courier New");
  got = Read(CreateFontA(-11, 0, 0, 0, 0, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Shell Dlg"));
  EXPECT_EQ(got.lfHeight, -23);
  got = Read(CreateFontA(-12, 0, 0, 0, 0, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Shell Dlg"));
  EXPECT_EQ(got.lfHeight, -12);
  EXPECT_EQ(std::wstring(got.lfFaceName), L"MS Shell Dlg");
}

bool SameFont(const LOGFONTW& got, const GdiFontRecord& want) {
  return got.lfHeight == want.height && got.lfWidth == want.width && got.lfWeight == want.weight &&
         std::memcmp(got.lfFaceName, want.face, sizeof want.face) == 0;
}

// Several threads create the standard dialog font through gdi32 while this
// thread, as the user-interface thread does, keeps swapping the active font:
// each font must carry one whole active font.
TEST_F(FontHookInstalled, EveryFontOfManyThreadsCarriesOneWholeActiveFont) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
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

  FontSettings.activeFont = fonts[0];
  PublishActiveFont();
  InstallFontHook();
  const CreateFontFn create = GdiCreateFontIndirectW();
  const LOGFONTW request = DialogFontRequest();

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
        HFONT font = create(&request);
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

  const auto distinctSeen = [&] {
    int distinct = 0;
    for (auto& seen : seenPerFont) distinct += seen > 0;
    return distinct;
  };
  // The writer, as the user-interface thread does it: change, then publish.
  // On a loaded machine the readers may make their share while the writer
  // waits for a processor, so it goes on (for a few seconds at most) until
  // the readers have been handed more than one font.
  const ULONGLONG deadline = GetTickCount64() + 10000;
  long swaps = 0;
  for (; swaps < kMinimumSwaps || readersPastMinimum < kThreads ||
         ((swaps % 1024) != 0 || (distinctSeen() < 2 && GetTickCount64() < deadline));
       ++swaps) {
    FontSettings.activeFont = fonts[swaps % std::size(fonts)];
    PublishActiveFont();
  }
  writerDone = true;
  for (auto& t : threads) t.join();

  EXPECT_EQ(mixtures.load(), 0) << "of " << fonts_made.load() << " fonts";
  EXPECT_EQ(failures.load(), 0);
  // The run really did overlap the swaps: more than one font was handed out.
  EXPECT_GT(distinctSeen(), 1) << "after " << swaps << " swaps";

  FontSettings.activeFont = FontSpec{0, 0, 0, kStandardDialogFace};
  PublishActiveFont();
}

}  // namespace
