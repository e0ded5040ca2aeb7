// FontHook at other display scales: which requests for "MS Shell Dlg" are the
// standard dialog font for the asking thread, and the active font scaled to
// the DPI the request was made at, with the DPI facts played by the test
// (FontHookDpiFixture.h).
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "FontHookDpiFixture.h"
#include "fonthook/DialogFontDpi.h"

namespace fonthooktest {
namespace {

using A = DpiAwareness;

struct DpiCase {
  const char* name;
  DpiAwareness awareness;
  int systemDpi;
  std::vector<int> monitors;
  LONG height;
  int substitutedAt;  // the DPI the active font is scaled to; 0: passed on
};

void PrintTo(const DpiCase& c, std::ostream* os) { *os << c.name; }

// "MS Shell Dlg" 8 pt is -11, -13, -16, -21 at 96, 120, 144, 192 DPI.
const DpiCase kDpiCases[] = {
    // An unaware thread is told 96 whatever the screen: today's two heights.
    {"Unaware96Minus11", A::Unaware, 96, {96}, -11, 96},
    {"Unaware96Zero", A::Unaware, 96, {96}, 0, 96},
    {"Unaware96Minus12", A::Unaware, 96, {96}, -12, 0},
    {"Unaware96Plus8", A::Unaware, 96, {96}, 8, 0},
    {"Unaware144Minus11", A::Unaware, 144, {144}, -11, 96},
    {"Unaware144Zero", A::Unaware, 144, {144}, 0, 96},
    {"Unaware144Minus16", A::Unaware, 144, {144}, -16, 0},
    {"Unaware120Minus13", A::Unaware, 120, {120}, -13, 0},
    {"Unaware192Minus21", A::Unaware, 192, {192}, -21, 0},
    // A system-aware thread makes its dialogs at the system DPI.
    {"System96Minus11", A::System, 96, {96}, -11, 96},
    {"System96Zero", A::System, 96, {96}, 0, 96},
    {"System96Minus12", A::System, 96, {96}, -12, 0},
    {"System96Plus8", A::System, 96, {96}, 8, 0},
    {"System120Minus13", A::System, 120, {120}, -13, 120},
    {"System120Minus14", A::System, 120, {120}, -14, 0},
    {"System120Minus11", A::System, 120, {120}, -11, 120},
    {"System120Zero", A::System, 120, {120}, 0, 120},
    {"System120Minus12", A::System, 120, {120}, -12, 0},
    {"System144Minus16", A::System, 144, {144}, -16, 144},
    {"System144Minus12", A::System, 144, {144}, -12, 0},
    {"System144Minus21", A::System, 144, {144}, -21, 0},
    {"System144Minus15", A::System, 144, {144}, -15, 0},
    {"System144Minus17", A::System, 144, {144}, -17, 0},
    {"System144Plus16", A::System, 144, {144}, 16, 0},
    {"System144Minus11", A::System, 144, {144}, -11, 144},
    {"System144Zero", A::System, 144, {144}, 0, 144},
    {"System192Minus21", A::System, 192, {192}, -21, 192},
    {"System192Minus11", A::System, 192, {192}, -11, 192},
    {"System192Minus16", A::System, 192, {192}, -16, 0},
    // Its monitors do not count: its windows are stretched on the others.
    {"System96MonitorAt144Minus16", A::System, 96, {96, 144}, -16, 0},
    {"System144MonitorAt192Minus21", A::System, 144, {144, 192}, -21, 0},
    // A per-monitor thread: the system DPI or any monitor's; 0 at the system
    // DPI, -11 at 96 where a monitor is at 96 and at the system DPI elsewhere.
    {"PerMonitor96Minus11", A::PerMonitor, 96, {96}, -11, 96},
    {"PerMonitor96Zero", A::PerMonitor, 96, {96}, 0, 96},
    {"PerMonitor96Minus12", A::PerMonitor, 96, {96}, -12, 0},
    {"PerMonitor96Plus8", A::PerMonitor, 96, {96}, 8, 0},
    {"PerMonitor96And144Minus16", A::PerMonitor, 96, {96, 144}, -16, 144},
    {"PerMonitor96And144Minus11", A::PerMonitor, 96, {96, 144}, -11, 96},
    {"PerMonitor96And144Zero", A::PerMonitor, 96, {96, 144}, 0, 96},
    {"PerMonitor96And144Minus21", A::PerMonitor, 96, {96, 144}, -21, 0},
    {"PerMonitor120And144Minus13", A::PerMonitor, 120, {120, 144}, -13, 120},
    {"PerMonitor120And144Minus16", A::PerMonitor, 120, {120, 144}, -16, 144},
    {"PerMonitor120And144Minus14", A::PerMonitor, 120, {120, 144}, -14, 0},
    {"PerMonitor144Minus16", A::PerMonitor, 144, {144}, -16, 144},
    {"PerMonitor144Minus12", A::PerMonitor, 144, {144}, -12, 0},
    {"PerMonitor144Minus21", A::PerMonitor, 144, {144}, -21, 0},
    {"PerMonitor144ThreeMonitorsMinus21", A::PerMonitor, 144, {96, 144, 192}, -21, 192},
    {"PerMonitor144ThreeMonitorsMinus13", A::PerMonitor, 144, {96, 144, 192}, -13, 0},
    {"PerMonitor144ThreeMonitorsMinus11", A::PerMonitor, 144, {96, 144, 192}, -11, 96},
    {"PerMonitor144ThreeMonitorsZero", A::PerMonitor, 144, {96, 144, 192}, 0, 144},
    // A laptop at 150 % beside a screen at 100 %: a dialog on the screen asks
    // for 8 points at 96, -11, whichever monitor comes first.
    {"PerMonitor144And96Minus11", A::PerMonitor, 144, {96, 144}, -11, 96},
    {"PerMonitor144And96PrimaryFirstMinus11", A::PerMonitor, 144, {144, 96}, -11, 96},
    {"PerMonitor144And96Zero", A::PerMonitor, 144, {96, 144}, 0, 144},
    {"PerMonitor144And96Minus16", A::PerMonitor, 144, {96, 144}, -16, 144},
    {"PerMonitor144And96Minus12", A::PerMonitor, 144, {96, 144}, -12, 0},
    {"PerMonitor144And96Minus21", A::PerMonitor, 144, {96, 144}, -21, 0},
    {"PerMonitor144Minus11", A::PerMonitor, 144, {144}, -11, 144},
    {"PerMonitor144And120Minus11", A::PerMonitor, 144, {120, 144}, -11, 144},
    // The same screens to the other kinds of thread: their own DPI alone.
    {"System144And96Minus11", A::System, 144, {96, 144}, -11, 144},
    {"System144And96Minus16", A::System, 144, {96, 144}, -16, 144},
    {"System144And96Zero", A::System, 144, {96, 144}, 0, 144},
    {"Unaware144And96Minus11", A::Unaware, 144, {96, 144}, -11, 96},
    {"Unaware144And96Minus16", A::Unaware, 144, {96, 144}, -16, 0},
    // The system DPI counts with no monitor at it (the primary at another).
    {"PerMonitor144OnlyMonitorAt120Minus16", A::PerMonitor, 144, {120}, -16, 144},
    {"PerMonitor144OnlyMonitorAt120Minus13", A::PerMonitor, 144, {120}, -13, 120},
    {"PerMonitor192Minus21", A::PerMonitor, 192, {192}, -21, 192},
    {"PerMonitor192Zero", A::PerMonitor, 192, {192}, 0, 192},
    {"PerMonitor192Minus16", A::PerMonitor, 192, {192}, -16, 0},
};

class FontHookAtDpi : public FontHookDpiFixture, public ::testing::WithParamInterface<DpiCase> {};

TEST_P(FontHookAtDpi, SubstitutesTheDialogFontOfTheThreadsDpiScaled) {
  const DpiCase& c = GetParam();
  Play(c.awareness, c.systemDpi, c.monitors);
  const LOGFONTW request = Request(L"MS Shell Dlg", c.height);
  EXPECT_EQ(Call(request), g_gdiResult);
  if (c.substitutedAt == 0) {
    EXPECT_TRUE(PassedOn(request)) << "GDI must receive the caller's own record";
    return;
  }
  ASSERT_FALSE(PassedOn(request));
  const ScaledSize expected = ScaledActive(c.substitutedAt);
  EXPECT_EQ(g_gdi.record.lfHeight, expected.height);
  EXPECT_EQ(g_gdi.record.lfWidth, expected.width);
  EXPECT_EQ(g_gdi.record.lfWeight, 600);
  EXPECT_EQ(std::wstring(g_gdi.record.lfFaceName), L"Tahoma");
  EXPECT_EQ(g_gdi.record.lfItalic, request.lfItalic);
  EXPECT_EQ(g_gdi.record.lfEscapement, request.lfEscapement);
}

INSTANTIATE_TEST_SUITE_P(Threads, FontHookAtDpi, ::testing::ValuesIn(kDpiCases),
                         [](const auto& info) { return std::string(info.param.name); });

// After "Reset Font Size" a recognised request gets GDI's defaults at every
// scale: 0 scaled stays 0.
TEST_F(FontHookDpiFixture, ZeroSizesStayZeroAtEveryDpi) {
  SetActiveFont(FontSpec{0, 0, 0, "Tahoma"});
  for (int dpi : {96, 120, 144, 192}) {
    Play(A::PerMonitor, dpi, {dpi});
    for (LONG height : {-11L, 0L, PointsToHeight(8, dpi)}) {
      g_gdi = GdiCall{};
      const LOGFONTW request = Request(L"MS Shell Dlg", height);
      Call(request);
      ASSERT_FALSE(PassedOn(request)) << dpi << " " << height;
      EXPECT_EQ(g_gdi.record.lfHeight, 0) << dpi << " " << height;
      EXPECT_EQ(g_gdi.record.lfWidth, 0) << dpi << " " << height;
      EXPECT_EQ(g_gdi.record.lfWeight, 0) << dpi << " " << height;
      EXPECT_EQ(std::wstring(g_gdi.record.lfFaceName), L"Tahoma");
    }
  }
}

// A positive (character) height keeps its sign when scaled, as does a
// negative width.
TEST_F(FontHookDpiFixture, ScalingKeepsTheSignOfTheStoredSizes) {
  SetActiveFont(FontSpec{20, -10, 400, "Tahoma"});
  Play(A::System, 144, {144});
  Call(Request(L"MS Shell Dlg", -16));
  EXPECT_EQ(g_gdi.record.lfHeight, 30);
  EXPECT_EQ(g_gdi.record.lfWidth, -15);
}

// The display scale costs other faces nothing: no source is asked.
TEST_F(FontHookDpiFixture, OtherFacesAskNothingAboutTheDisplay) {
  Play(A::PerMonitor, 144, {96, 144, 192});
  for (const wchar_t* face : {L"Arial", L"ms shell dlg", L"MS Shell Dlg 2", L""})
    for (LONG height : {-11L, 0L, -16L, -21L, -13L}) {
      g_gdi = GdiCall{};
      const LOGFONTW request = Request(face, height);
      Call(request);
      EXPECT_TRUE(PassedOn(request));
    }
  EXPECT_EQ(g_awarenessQueries, 0);
  EXPECT_EQ(g_monitorWalks, 0);
}

// Only a per-monitor thread's request that is neither 0, the system DPI's
// height nor a monitor's as last walked walks the monitors: at once for a
// height that has not missed, and for one that has, once its last walk is old
// enough; at 96 a request at -11 or 0 asks nothing.
TEST_F(FontHookDpiFixture, TheMonitorsAreWalkedOnlyWhenNothingKnownAnswers) {
  struct Walk {
    DpiAwareness awareness;
    int systemDpi;
    LONG height;
    bool missedBefore;  // the same request made once, and missed, first
    DWORD msLater;      // before the request counted
    int awarenessQueries;
    int monitorWalks;
  };
  constexpr DWORD kOld = kMonitorRewalkMs;
  const Walk walks[] = {
      {A::PerMonitor, 96, -11, false, kOld, 0, 0},  {A::PerMonitor, 96, 0, false, kOld, 0, 0},
      {A::PerMonitor, 144, -11, false, 0, 1, 0},    {A::PerMonitor, 144, 0, false, 0, 1, 0},
      {A::PerMonitor, 144, -16, false, 0, 1, 0},    {A::PerMonitor, 144, 12, false, 0, 0, 0},
      {A::System, 144, -21, false, kOld, 1, 0},     {A::Unaware, 144, -16, false, kOld, 1, 0},
      {A::System, 144, -11, false, kOld, 1, 0},
      // A monitor's DPI as last walked answers at once, however old the walk.
      {A::PerMonitor, 96, -16, false, 0, 1, 0},     {A::PerMonitor, 96, -16, false, 60000, 1, 0},
      // Nothing answers: a height that has not missed walks at once, even
      // right after the walk at installation ...
      {A::PerMonitor, 144, -21, false, 0, 1, 1},    {A::PerMonitor, 96, -12, false, 0, 1, 1},
      // ... and one that missed waits until its own last walk is old enough.
      {A::PerMonitor, 144, -21, true, 0, 1, 0},     {A::PerMonitor, 96, -12, true, kOld - 1, 1, 0},
      {A::PerMonitor, 96, -12, true, kOld, 1, 1},
  };
  for (const Walk& w : walks) {
    Play(w.awareness, w.systemDpi, {96, 144});
    if (w.missedBefore) {
      g_gdi = GdiCall{};
      Call(Request(L"MS Shell Dlg", w.height));
      g_awarenessQueries = 0;
      g_monitorWalks = 0;
    }
    g_nowMs += w.msLater;
    g_gdi = GdiCall{};
    Call(Request(L"MS Shell Dlg", w.height));
    const std::string at = std::to_string(&w - walks);
    EXPECT_EQ(g_awarenessQueries, w.awarenessQueries) << at;
    EXPECT_EQ(g_monitorWalks, w.monitorWalks) << at;
  }
}

// A monitor whose DPI changes, a screen attached or taken away: the first
// request at a height that has not missed sees the new DPIs at once, however
// recent the last walk; a height that missed sees them once its own last walk
// is kMonitorRewalkMs old, and a stream of it costs one walk an interval.
struct GateStep {
  DWORD atMs;                // since the walk at installation
  std::vector<int> monitors; // from now on; empty: as they were
  LONG height;
  int substitutedAt;         // 0: passed on
  int walksSoFar;
};

class FontHookDpiGate : public FontHookDpiFixture {
 protected:
  void Run(int systemDpi, std::vector<int> monitors, const std::vector<GateStep>& steps) {
    Play(A::PerMonitor, systemDpi, std::move(monitors));
    const DWORD installedAt = g_nowMs;
    for (const GateStep& s : steps) {
      const std::string at = "step " + std::to_string(&s - steps.data());
      ASSERT_GE(s.atMs, g_nowMs - installedAt) << at;
      g_nowMs = installedAt + s.atMs;
      if (!s.monitors.empty()) g_monitorDpis = s.monitors;
      g_gdi = GdiCall{};
      const LOGFONTW request = Request(L"MS Shell Dlg", s.height);
      Call(request);
      if (s.substitutedAt == 0)
        EXPECT_TRUE(PassedOn(request)) << at;
      else
        EXPECT_EQ(g_gdi.record.lfHeight, ScaledActive(s.substitutedAt).height) << at;
      EXPECT_EQ(g_monitorWalks, s.walksSoFar) << at;
    }
  }
};

TEST_F(FontHookDpiGate, AChangeRightAfterAMissIsSeenAndARepeatedMissWaits) {
  constexpr DWORD kOld = kMonitorRewalkMs;
  Run(96, {96, 144},
      {
          {0, {}, -12, 0, 1},              // 9 points: walks at once, and misses
          {1, {96, 192}, -21, 192, 2},     // the screen now at 200 %: seen at once
          {1, {}, -21, 192, 2},            // and kept
          {2, {}, -16, 0, 3},              // 144 went with that walk: walks, misses
          {3, {}, -16, 0, 3},              // a repeated miss waits
          {kOld - 1, {}, -12, 0, 3},       // so does 9 points, until its own walk is old
          {kOld, {}, -12, 0, 4},
          {kOld + 1, {96, 144}, -16, 0, 4},// back at 150 %: -16 missed kOld - 1 ago
          {kOld + 2, {}, -16, 144, 5},     // and sees it once its walk is old enough
          {kOld + 2, {}, -12, 0, 5},       // while 9 points still waits
          {2 * kOld, {}, -12, 0, 6},
      });
}

// -11 on a laptop at 150 %: at the system DPI until a screen at 100 % is seen.
TEST_F(FontHookDpiGate, AScreenAt96AttachedIsSeenByMinus11) {
  constexpr DWORD kOld = kMonitorRewalkMs;
  Run(144, {144},
      {
          {0, {}, -11, 144, 1},            // no monitor at 96: walks once, at 144
          {1, {}, -11, 144, 1},            // and waits
          {2, {144, 96}, -11, 144, 1},     // a screen at 100 % attached, not yet seen
          {kOld, {}, -11, 96, 2},          // seen once the last walk for -11 is old
          {kOld, {}, 0, 144, 2},           // 0 stays at the system DPI
          {kOld + 1, {}, -16, 144, 2},
          {kOld + 1, {144}, -11, 96, 2},   // taken away: kept until a walk sees it
          {kOld + 2, {}, -12, 0, 3},       // another height walks, and 96 is gone
          {kOld + 2, {}, -11, 144, 4},     // -11 found at its last walk: walks at once
          {kOld + 3, {}, -11, 144, 4},     // and now waits
      });
}

// Threads that miss together: one walk at a time, the others answering from
// what is kept; with the clock standing still, one walk for each height.
std::atomic<int> g_slowWalks{0};

bool SlowPlayedMonitors(MonitorDpiVisitor visit, void* context) {
  WalkBegins();
  ++g_slowWalks;
  Sleep(2);
  bool stopped = false;
  for (int dpi : g_monitorDpis)
    if (!stopped && visit(dpi, context)) stopped = true;
  WalkEnds();
  return stopped;
}

std::atomic<DWORD> g_sharedNowMs{0};
DWORD WINAPI SharedTick() { return g_sharedNowMs.load(); }

class FontHookDpiThreads : public FontHookDpiFixture {
 protected:
  void SetUp() override {
    FontHookDpiFixture::SetUp();
    RealCreateFontIndirectW = &EchoHeight;
    g_walksInFlight = 0;
    g_mostWalksInFlight = 0;
    g_sharedNowMs = 0;
    g_monitorDpis = {96, 144};
    HookDpiSources = DpiSources{[] { return A::PerMonitor; }, 96, &SlowPlayedMonitors, &SharedTick};
    RefreshMonitorDpis();
    g_slowWalks = 0;
  }

  // Each of kThreads threads asks for heights[thread % size] until it gets
  // `until` back from GDI at least once and has asked kRequests times.
  static constexpr int kThreads = 8;
  static constexpr int kRequests = 2000;
  static void AskTogether(const std::vector<LONG>& heights, LONG until = 0) {
    std::atomic<int> ready{0};
    bool got[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        const LOGFONTW request = Request(L"MS Shell Dlg", heights[t % heights.size()]);
        ++ready;
        while (ready.load() < kThreads) {
        }
        got[t] = until == 0;
        const DWORD start = GetTickCount();
        for (int i = 0; i < kRequests || (!got[t] && GetTickCount() - start < 10000); ++i)
          if (static_cast<LONG>(reinterpret_cast<INT_PTR>(FontHook(&request))) == until) got[t] = true;
      });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(got[t]) << "thread " << t;
  }
};

TEST_F(FontHookDpiThreads, OneHeightMissedByEightThreadsIsWalkedOnce) {
  AskTogether({-12});
  EXPECT_EQ(g_mostWalksInFlight.load(), 1);
  EXPECT_EQ(g_slowWalks.load(), 1);
  g_sharedNowMs += kMonitorRewalkMs;
  AskTogether({-12});
  EXPECT_EQ(g_mostWalksInFlight.load(), 1);
  EXPECT_EQ(g_slowWalks.load(), 2);
}

TEST_F(FontHookDpiThreads, EightHeightsMissedTogetherWalkOneAtATime) {
  AskTogether({-22, -23, -24, -25, -26, -27, -28, -29});
  EXPECT_EQ(g_mostWalksInFlight.load(), 1);
  EXPECT_GE(g_slowWalks.load(), 1);
  EXPECT_LE(g_slowWalks.load(), kThreads);
}

// A screen at 200 % attached: one walk finds it, and every thread gets the
// active font at 192 (-42 for -21) from then on.
TEST_F(FontHookDpiThreads, ANewScreenIsFoundByOneWalkForAllThreads) {
  g_monitorDpis = {96, 192};
  AskTogether({-21}, ScaledActive(192).height);
  EXPECT_EQ(g_mostWalksInFlight.load(), 1);
  EXPECT_EQ(g_slowWalks.load(), 1);
}

// Stored sizes beyond what a LONG holds at the dialog's DPI are clamped to
// its limits, each keeping its sign; at 96 they pass as stored.
TEST_F(FontHookDpiFixture, ScaledSizesAreClampedToWhatALongHolds) {
  struct Clamp {
    int32_t height, width;
    int dpi;
    LONG scaledHeight, scaledWidth;
  };
  constexpr int32_t kMax = INT32_MAX, kMin = INT32_MIN;
  const Clamp clamps[] = {
      {kMax, kMax, 144, kMax, kMax},
      {kMin, kMin, 144, kMin, kMin},
      {kMax, kMin, 192, kMax, kMin},
      {-kMax, 1, 120, kMin, 1},
      // Just inside and just beyond: 1431655765 * 1.5 is 2147483647.5.
      {1431655764, -1431655764, 144, 2147483646, -2147483646},
      {1431655765, -1431655765, 144, kMax, kMin},
      {1073741824, -1073741823, 192, kMax, -2147483646},
      {kMax, kMin, 96, kMax, kMin},
      {-21, 11, 144, -32, 17},
  };
  for (const Clamp& c : clamps) {
    SetActiveFont(FontSpec{c.height, c.width, 400, "Tahoma"});
    Play(A::System, c.dpi, {c.dpi});
    g_gdi = GdiCall{};
    Call(Request(L"MS Shell Dlg", PointsToHeight(8, c.dpi)));
    const std::string at = std::to_string(&c - clamps);
    EXPECT_EQ(g_gdi.record.lfHeight, c.scaledHeight) << at;
    EXPECT_EQ(g_gdi.record.lfWidth, c.scaledWidth) << at;
  }
}

}  // namespace
}  // namespace fonthooktest
