// FontHook at other display scales: which requests for "MS Shell Dlg" are the
// standard dialog font for the asking thread, and the active font scaled to
// the DPI the request was made at. The thread's awareness, the system DPI and
// the monitors' DPIs are played by the test, so that every kind of thread and
// monitors of different DPIs run here, where Wine has only one of each.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "FontHookFixture.h"
#include "fonthook/DialogFontDpi.h"

namespace fonthooktest {
namespace {

using A = DpiAwareness;

DpiAwareness g_awareness = A::Unaware;
std::vector<int> g_monitorDpis;
int g_awarenessQueries = 0;
int g_monitorWalks = 0;
DWORD g_nowMs = 0;

DpiAwareness PlayedAwareness() {
  ++g_awarenessQueries;
  return g_awareness;
}

bool PlayedMonitors(MonitorDpiVisitor visit, void* context) {
  ++g_monitorWalks;
  for (int dpi : g_monitorDpis)
    if (visit(dpi, context)) return true;
  return false;
}

DWORD WINAPI PlayedTick() { return g_nowMs; }

class FontHookDpiFixture : public FontHookFixture {
 protected:
  void SetUp() override {
    FontHookFixture::SetUp();
    saved_ = HookDpiSources;
    g_awarenessQueries = 0;
    g_monitorWalks = 0;
  }
  void TearDown() override {
    HookDpiSources = saved_;
    RefreshMonitorDpis();
    FontHookFixture::TearDown();
  }
  // As installation leaves them: the monitors walked once, just now.
  static void Play(DpiAwareness awareness, int systemDpi, std::vector<int> monitors) {
    g_awareness = awareness;
    g_monitorDpis = std::move(monitors);
    g_nowMs = 0xFFFFFFF0;  // the clock wraps during the test
    HookDpiSources = DpiSources{&PlayedAwareness, systemDpi, &PlayedMonitors, &PlayedTick};
    RefreshMonitorDpis();
    g_awarenessQueries = 0;
    g_monitorWalks = 0;
  }

 private:
  DpiSources saved_{};
};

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
    // A per-monitor thread: the system DPI or any monitor's; -11 and 0 at the
    // system DPI.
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
    {"PerMonitor144ThreeMonitorsMinus11", A::PerMonitor, 144, {96, 144, 192}, -11, 144},
    {"PerMonitor144ThreeMonitorsZero", A::PerMonitor, 144, {96, 144, 192}, 0, 144},
    // The system DPI counts with no monitor at it (the primary at another).
    {"PerMonitor144OnlyMonitorAt120Minus16", A::PerMonitor, 144, {120}, -16, 144},
    {"PerMonitor144OnlyMonitorAt120Minus13", A::PerMonitor, 144, {120}, -13, 120},
    {"PerMonitor192Minus21", A::PerMonitor, 192, {192}, -21, 192},
    {"PerMonitor192Zero", A::PerMonitor, 192, {192}, 0, 192},
    {"PerMonitor192Minus16", A::PerMonitor, 192, {192}, -16, 0},
};

// The active font of the fixture, -21 / 11 / 600 "Tahoma", as each DPI gets it:
// MulDiv(value, dpi, 96), halves away from zero.
struct ScaledSize {
  int dpi;
  LONG height;
  LONG width;
};
constexpr ScaledSize kScaledActive[] = {{96, -21, 11}, {120, -26, 14}, {144, -32, 17}, {192, -42, 22}};

ScaledSize ScaledActive(int dpi) {
  for (const ScaledSize& s : kScaledActive)
    if (s.dpi == dpi) return s;
  ADD_FAILURE() << "no scaled size for " << dpi;
  return {};
}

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

// Only a per-monitor thread's request that is neither -11, 0, the system
// DPI's height nor a monitor's as last walked walks the monitors, and only
// once the last walk is old enough; at 96 a request at -11 or 0 asks nothing.
TEST_F(FontHookDpiFixture, TheMonitorsAreWalkedOnlyWhenNothingKnownAnswers) {
  struct Walk {
    DpiAwareness awareness;
    int systemDpi;
    LONG height;
    DWORD msSinceWalk;
    int awarenessQueries;
    int monitorWalks;
  };
  constexpr DWORD kOld = kMonitorRewalkMs;
  const Walk walks[] = {
      {A::PerMonitor, 96, -11, kOld, 0, 0},  {A::PerMonitor, 96, 0, kOld, 0, 0},
      {A::PerMonitor, 144, -11, kOld, 1, 0}, {A::PerMonitor, 144, -16, kOld, 1, 0},
      {A::PerMonitor, 144, -21, kOld, 1, 1}, {A::PerMonitor, 144, 12, kOld, 0, 0},
      {A::System, 144, -21, kOld, 1, 0},     {A::Unaware, 144, -16, kOld, 1, 0},
      // A monitor's DPI as last walked answers at once, however old the walk.
      {A::PerMonitor, 96, -16, 0, 1, 0},     {A::PerMonitor, 96, -16, 60000, 1, 0},
      // Nothing answers, and the last walk is too recent to walk again.
      {A::PerMonitor, 144, -21, 0, 1, 0},    {A::PerMonitor, 96, -12, kOld - 1, 1, 0},
      {A::PerMonitor, 96, -12, kOld, 1, 1},
  };
  for (const Walk& w : walks) {
    Play(w.awareness, w.systemDpi, {96, 144});
    g_nowMs += w.msSinceWalk;
    g_gdi = GdiCall{};
    Call(Request(L"MS Shell Dlg", w.height));
    const std::string at = std::to_string(int(w.awareness)) + " " + std::to_string(w.systemDpi) + " " +
                           std::to_string(w.height) + " " + std::to_string(w.msSinceWalk);
    EXPECT_EQ(g_awarenessQueries, w.awarenessQueries) << at;
    EXPECT_EQ(g_monitorWalks, w.monitorWalks) << at;
  }
}

// A monitor whose DPI changes: its new DPI is seen by the first request that
// nothing known answers once the last walk is old enough, and kept from then
// on; a stream of requests at some other height costs one walk an interval.
TEST_F(FontHookDpiFixture, AMonitorsNewDpiIsSeenOnceTheLastWalkIsOldEnough) {
  struct Step {
    DWORD msLater;
    LONG height;
    int substitutedAt;  // 0: passed on
    int walksSoFar;
  };
  const Step steps[] = {
      {0, -16, 144, 0},                  // the monitor at 144, as walked at installation
      {kMonitorRewalkMs - 1, -21, 0, 0}, // now at 192, but the walk is too recent
      {1, -21, 192, 1},                  // walked again: found
      {0, -21, 192, 1},                  // and kept
      {0, -16, 0, 1},                    // 144 is gone with the walk
      {1, -12, 0, 1},
      {kMonitorRewalkMs - 2, -12, 0, 1},
      {1, -12, 0, 2},
      {kMonitorRewalkMs, -21, 192, 2},
  };
  Play(A::PerMonitor, 96, {96, 144});
  g_monitorDpis = {96, 192};
  for (const Step& s : steps) {
    g_nowMs += s.msLater;
    g_gdi = GdiCall{};
    const LOGFONTW request = Request(L"MS Shell Dlg", s.height);
    Call(request);
    const std::string at = std::to_string(&s - steps);
    if (s.substitutedAt == 0)
      EXPECT_TRUE(PassedOn(request)) << at;
    else
      EXPECT_EQ(g_gdi.record.lfHeight, ScaledActive(s.substitutedAt).height) << at;
    EXPECT_EQ(g_monitorWalks, s.walksSoFar) << at;
  }
}

}  // namespace
}  // namespace fonthooktest
