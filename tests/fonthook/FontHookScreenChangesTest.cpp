// FontHook while the screens come and go: a screen attached or taken away, a
// scale changed, between two requests of one height, and several threads
// asking at once right after; the DPI facts and their changes played through
// the hook's injected sources (FontHookDpiFixture.h), the change told as the
// screen-change window tells it (NoteScreensChanged), and that window itself
// given the system's messages. Also fonts made for a window that knows its DPI.
#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "FontHookDpiFixture.h"
#include "fonthook/DialogFontDpi.h"
#include "fonthook/ScreenChanges.h"

namespace fonthooktest {
namespace {

using A = DpiAwareness;

// What GDI got for one request: the DPI the active font was scaled to, or 0
// when it got the caller's record.
int SubstitutedAt(const LOGFONTW& request) {
  if (g_gdi.pointer == &request) return 0;
  for (const ScaledSize& s : kScaledActive)
    if (g_gdi.record.lfHeight == s.height && g_gdi.record.lfWidth == s.width) return s.dpi;
  return -1;  // a size no DPI gives
}

int Ask(LONG height) {
  g_gdi = GdiCall{};
  const LOGFONTW request = Request(L"MS Shell Dlg", height);
  FontHook(&request);
  return SubstitutedAt(request);
}

// A per-monitor thread asks for one height, the screens change and the change
// is told, and the same height is asked again: the second request gets what
// the new screens make of it, however soon after the first (a miss less than
// the gate's interval before the change included) and however long after (a
// hit kept since).
struct ScreenChange {
  const char* name;
  int systemDpi;
  std::vector<int> before, after;
  LONG height;
  DWORD msBetween;  // from the first request to the change and the second
  int firstAt, secondAt;  // the DPI each is substituted at; 0: passed on
};
void PrintTo(const ScreenChange& c, std::ostream* os) { *os << c.name; }

constexpr DWORD kSoon = 1;
constexpr DWORD kWithinTheGate = kMonitorRewalkMs - 1;
constexpr DWORD kMinuteLater = 60000;

const ScreenChange kScreenChanges[] = {
    // A laptop at 150 % (system 144) and a screen at 100 %: -11 is 8 points
    // at 96 while the screen is there, at 144 once it is gone.
    {"UndockTheScreenAt100Soon", 144, {144, 96}, {144}, -11, kSoon, 96, 144},
    {"UndockTheScreenAt100AMinuteLater", 144, {144, 96}, {144}, -11, kMinuteLater, 96, 144},
    {"DockAScreenAt100Soon", 144, {144}, {144, 96}, -11, kSoon, 144, 96},
    {"DockAScreenAt100WithinTheGate", 144, {144}, {144, 96}, -11, kWithinTheGate, 144, 96},
    {"DockAScreenAt100AMinuteLater", 144, {144}, {144, 96}, -11, kMinuteLater, 144, 96},
    // The system at 100 % and a screen at 150 %: -16 is 8 points there, and
    // 12 points on the 100 % screen once it is gone.
    {"UnplugTheScreenAt150Soon", 96, {96, 144}, {96}, -16, kSoon, 144, 0},
    {"UnplugTheScreenAt150AMinuteLater", 96, {96, 144}, {96}, -16, kMinuteLater, 144, 0},
    {"PlugAScreenAt150Soon", 96, {96}, {96, 144}, -16, kSoon, 0, 144},
    {"PlugAScreenAt150WithinTheGate", 96, {96}, {96, 144}, -16, kWithinTheGate, 0, 144},
    // A screen's scale changed from 150 % to 200 %, or back.
    {"ScaleTo200SeenByItsHeight", 96, {96, 144}, {96, 192}, -21, kSoon, 0, 192},
    {"ScaleTo200LeavesTheOldHeight", 96, {96, 144}, {96, 192}, -16, kSoon, 144, 0},
    {"ScaleBackTo150SeenByItsHeight", 96, {96, 192}, {96, 144}, -16, kWithinTheGate, 0, 144},
    {"ScaleBackTo150LeavesTheOldHeight", 96, {96, 192}, {96, 144}, -21, kMinuteLater, 192, 0},
    // The laptop's own screen from 150 % to 125 %: the system DPI stays
    // what it was at logon, and 125 % is a monitor's.
    {"LaptopTo125SeenByItsHeight", 144, {144, 96}, {120, 96}, -13, kSoon, 0, 120},
    {"LaptopTo125KeepsTheSystemHeight", 144, {144, 96}, {120, 96}, -16, kSoon, 144, 144},
};

class FontHookScreenChange : public FontHookDpiFixture, public ::testing::WithParamInterface<ScreenChange> {};

TEST_P(FontHookScreenChange, TheNextRequestOfTheHeightSeesTheNewScreens) {
  const ScreenChange& c = GetParam();
  Play(A::PerMonitor, c.systemDpi, c.before);
  EXPECT_EQ(Ask(c.height), c.firstAt) << "before the change";
  g_nowMs += c.msBetween;
  g_monitorDpis = c.after;
  NoteScreensChanged();
  EXPECT_EQ(Ask(c.height), c.secondAt) << "after the change";
  // And it is kept: the next request walks no more.
  const int walks = g_monitorWalks;
  EXPECT_EQ(Ask(c.height), c.secondAt) << "again";
  EXPECT_EQ(g_monitorWalks, walks);
}

INSTANTIATE_TEST_SUITE_P(Screens, FontHookScreenChange, ::testing::ValuesIn(kScreenChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// A host that never asks another height: after the change, every request of
// the height for a minute gets the new screens' size.
struct AfterAChange {
  const char* name;
  int systemDpi;
  std::vector<int> before, after;
  LONG height;
  int requests;
  DWORD msApart;
  int beforeAt, afterAt;
};
void PrintTo(const AfterAChange& c, std::ostream* os) { *os << c.name; }

class FontHookAfterAChange : public FontHookDpiFixture, public ::testing::WithParamInterface<AfterAChange> {};

TEST_P(FontHookAfterAChange, EveryRequestOfTheHeightGetsTheNewSize) {
  const AfterAChange& c = GetParam();
  Play(A::PerMonitor, c.systemDpi, c.before);
  ASSERT_EQ(Ask(c.height), c.beforeAt);
  g_monitorDpis = c.after;
  NoteScreensChanged();
  const int walksBefore = g_monitorWalks;
  int wrong = 0;
  for (int i = 0; i < c.requests; ++i) {
    g_nowMs += c.msApart;
    if (Ask(c.height) != c.afterAt) ++wrong;
  }
  const std::string figures = std::to_string(wrong) + " of " + std::to_string(c.requests) + " requests over " +
                              std::to_string(c.requests * c.msApart / 1000) + " s got the old screens' size; " +
                              std::to_string(g_monitorWalks - walksBefore) + " walks";
  std::cout << figures << "\n";
  EXPECT_EQ(wrong, 0) << figures;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, FontHookAfterAChange,
    ::testing::Values(AfterAChange{"Minus11AfterTheScreenAt100Goes", 144, {144, 96}, {144}, -11, 5000, 12, 96, 144},
                      AfterAChange{"Minus16AfterTheScreenAt150Goes", 96, {96, 144}, {96}, -16, 10000, 6, 144, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Fonts made for a window that knows its DPI (the settings window after a
// WM_DPICHANGED): 0 and 8 points there are its dialog font, whatever the
// system and the monitors say; another thread meanwhile keeps its own rule.
struct ToldCase {
  const char* name;
  int systemDpi;
  std::vector<int> monitors;
  int windowDpi;
  LONG height;
  int substitutedAt;
  int otherThreadAt;  // the same request from another thread meanwhile
};
void PrintTo(const ToldCase& c, std::ostream* os) { *os << c.name; }

class FontHookWindowDpi : public FontHookDpiFixture, public ::testing::WithParamInterface<ToldCase> {};

TEST_P(FontHookWindowDpi, TheWindowsDpiDecides) {
  const ToldCase& c = GetParam();
  Play(A::PerMonitor, c.systemDpi, c.monitors);
  int other = -2;
  {
    const DialogFontsForWindowAt told(c.windowDpi);
    EXPECT_EQ(Ask(c.height), c.substitutedAt);
    std::thread([&] { other = Ask(c.height); }).join();
    // A second thread's own window is not told while this one is.
    std::thread([&] {
      const DialogFontsForWindowAt second(c.windowDpi == 96 ? 144 : 96);
      EXPECT_EQ(Ask(c.height), c.otherThreadAt) << "a second window's thread";
    }).join();
  }
  EXPECT_EQ(other, c.otherThreadAt) << "another thread";
  // Once it ends, this thread's own rule again.
  EXPECT_EQ(Ask(c.height), c.otherThreadAt) << "after";
}

INSTANTIATE_TEST_SUITE_P(
    Windows, FontHookWindowDpi,
    ::testing::Values(ToldCase{"At144OnASystemAt96EightPoints", 96, {96}, 144, -16, 144, 0},
                      ToldCase{"At144OnASystemAt96Zero", 96, {96}, 144, 0, 144, 96},
                      ToldCase{"At144OnASystemAt96Minus11", 96, {96}, 144, -11, 0, 96},
                      ToldCase{"At96OnASystemAt144EightPoints", 144, {144}, 96, -11, 96, 144},
                      ToldCase{"At96OnASystemAt144Its12Points", 144, {144}, 96, -16, 0, 144},
                      ToldCase{"At192BesideAMonitorAt144", 144, {144, 192}, 192, -21, 192, 192},
                      ToldCase{"At192Its6PointsAre8At144", 144, {144, 192}, 192, -16, 0, 144},
                      ToldCase{"At120NoMonitorAt120", 96, {96, 144}, 120, -13, 120, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Several threads remake their dialogs right after a change of scale: each
// first request is the new screen's dialog font and must get the substitute,
// however many threads ask while the one walk runs. The walk takes as long as
// Wine's real one (about 150 us); the screens go between 150 % and 200 %.
std::vector<int> g_sharedMonitors;  // changed only while no thread asks

bool WalkAsLongAsWines(MonitorDpiVisitor visit, void* context) {
  WalkBegins();
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  do QueryPerformanceCounter(&now);
  while ((now.QuadPart - start.QuadPart) * 1000000 < 150 * frequency.QuadPart);
  bool stopped = false;
  for (int dpi : g_sharedMonitors)
    if (!stopped && visit(dpi, context)) stopped = true;
  WalkEnds();
  return stopped;
}

DWORD WINAPI StandingClock() { return 1000; }

class FontHookThreadsAfterAChange : public FontHookDpiFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    FontHookDpiFixture::SetUp();
    RealCreateFontIndirectW = &EchoHeight;
    g_walksInFlight = 0;
    g_mostWalksInFlight = 0;
    g_sharedMonitors = {96, 144};
    HookDpiSources = DpiSources{[] { return A::PerMonitor; }, 96, &WalkAsLongAsWines, &StandingClock};
    RefreshMonitorDpis();
  }
};

TEST_P(FontHookThreadsAfterAChange, EachThreadsFirstRequestGetsTheSubstitute) {
  const int threads = GetParam();
  constexpr int kTrials = 500;
  std::atomic<int> trial{0};
  std::atomic<int> done{0};
  std::atomic<bool> stop{false};
  LONG height = 0;
  std::vector<LONG> got(threads, 0);
  std::vector<std::thread> askers;
  for (int t = 0; t < threads; ++t)
    askers.emplace_back([&, t] {
      for (int seen = 0;;) {
        while (trial.load() == seen && !stop.load()) YieldProcessor();
        if (stop.load()) return;
        seen = trial.load();
        const LOGFONTW request = Request(L"MS Shell Dlg", height);
        got[t] = static_cast<LONG>(reinterpret_cast<INT_PTR>(FontHook(&request)));
        ++done;
      }
    });
  int wrongTrials = 0, wrongRequests = 0;
  for (int i = 1; i <= kTrials; ++i) {
    // 200 % then 150 % again: the new screen's 8 points, never asked since
    // the last change, and never kept.
    const bool at200 = i % 2 == 1;
    g_sharedMonitors = at200 ? std::vector<int>{96, 192} : std::vector<int>{96, 144};
    height = at200 ? -21 : -16;
    const LONG substitute = ScaledActive(at200 ? 192 : 144).height;
    NoteScreensChanged();
    done = 0;
    trial = i;
    while (done.load() < threads) YieldProcessor();
    int wrong = 0;
    for (LONG answer : got) wrong += answer != substitute ? 1 : 0;
    wrongRequests += wrong;
    wrongTrials += wrong != 0 ? 1 : 0;
  }
  stop = true;
  for (std::thread& asker : askers) asker.join();
  const std::string figures = std::to_string(wrongTrials) + " of " + std::to_string(kTrials) +
                              " trials had a thread without the substitute; " + std::to_string(wrongRequests) +
                              " of " + std::to_string(kTrials * threads) + " requests unreplaced";
  std::cout << figures << "\n";
  EXPECT_EQ(wrongTrials, 0) << figures;
  EXPECT_EQ(g_mostWalksInFlight.load(), 1) << "one walk at a time";
}

INSTANTIATE_TEST_SUITE_P(Threads, FontHookThreadsAfterAChange, ::testing::Values(2, 8),
                         [](const auto& info) { return std::to_string(info.param) + "Threads"; });

// A walker held up (suspended, say) for longer than kWalkWaitMs: a thread that
// needs the monitors meanwhile waits that long and then walks for itself;
// one that waits less gets the held walk's answer once it ends.
HANDLE g_release = nullptr;
std::atomic<int> g_heldWalks{0};
std::atomic<DWORD> g_clockMs{5000};
std::atomic<int> g_clockReads{0};
DWORD WINAPI MovedClock() {
  ++g_clockReads;
  return g_clockMs.load();
}

bool FirstWalkHeld(MonitorDpiVisitor visit, void* context) {
  const int walk = ++g_heldWalks;
  if (walk == 1) WaitForSingleObject(g_release, 10000);
  for (int dpi : {96, 192})
    if (visit(dpi, context)) return true;
  return false;
}

struct HeldWalk {
  const char* name;
  DWORD clockMovesMs;  // while the second thread waits
  bool secondWalksItself;
};
void PrintTo(const HeldWalk& c, std::ostream* os) { *os << c.name; }

class FontHookHeldWalk : public FontHookDpiFixture, public ::testing::WithParamInterface<HeldWalk> {};

TEST_P(FontHookHeldWalk, AThreadWaitsAtMostAWalksWait) {
  const HeldWalk& c = GetParam();
  RealCreateFontIndirectW = &EchoHeight;
  g_clockMs = 5000;
  HookDpiSources = DpiSources{[] { return A::PerMonitor; }, 96, &FirstWalkHeld, &MovedClock};
  g_release = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  RefreshMonitorDpis();  // the installation's walk, not held
  ResetEvent(g_release);
  g_heldWalks = 0;
  NoteScreensChanged();

  const LONG substitute = ScaledActive(192).height;
  const auto ask = [] {
    const LOGFONTW request = Request(L"MS Shell Dlg", -21);
    return static_cast<LONG>(reinterpret_cast<INT_PTR>(FontHook(&request)));
  };
  std::atomic<LONG> first{0}, second{0};
  // Each wait of the test's own is bounded, so that a hook that does not
  // wait fails here instead of hanging.
  const auto waitFor = [](const auto& done) {
    for (int ms = 0; ms < 5000 && !done(); ++ms) Sleep(1);
    return done();
  };
  std::thread walker([&] { first = ask(); });
  EXPECT_TRUE(waitFor([] { return g_heldWalks.load() != 0; })) << "the first thread did not walk";
  // The second thread has begun to wait once it reads the clock again and again.
  const int readsBefore = g_clockReads.load();
  std::thread waiter([&] { second = ask(); });
  EXPECT_TRUE(waitFor([&] { return g_clockReads.load() >= readsBefore + 3; })) << "the second thread did not wait";
  g_clockMs += c.clockMovesMs;
  if (c.secondWalksItself) {
    waitFor([&] { return second.load() != 0; });
    EXPECT_EQ(second.load(), substitute) << "while the walk is held";
  } else {
    Sleep(50);
    EXPECT_EQ(second.load(), 0) << "still waiting for the held walk";
  }
  SetEvent(g_release);
  walker.join();
  waiter.join();
  EXPECT_EQ(first.load(), substitute);
  EXPECT_EQ(second.load(), substitute);
  EXPECT_EQ(g_heldWalks.load(), c.secondWalksItself ? 2 : 1);
  CloseHandle(g_release);
}

INSTANTIATE_TEST_SUITE_P(Waits, FontHookHeldWalk,
                         ::testing::Values(HeldWalk{"LessThanAWalksWait", kWalkWaitMs - 1, false},
                                           HeldWalk{"AWalksWait", kWalkWaitMs, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The screen-change window, made on this thread: each of the system's
// messages about the screens counts as a change, others do not; it is hidden
// and ends with its class.
struct WindowMessage {
  const char* name;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool isAChange;
};
void PrintTo(const WindowMessage& c, std::ostream* os) { *os << c.name; }

class FontHookScreenChangesWindow : public FontHookDpiFixture, public ::testing::WithParamInterface<WindowMessage> {
 protected:
  void TearDown() override {
    StopWatchingScreenChanges();
    FontHookDpiFixture::TearDown();
  }
};

TEST_P(FontHookScreenChangesWindow, CountsTheSystemsMessagesAboutTheScreens) {
  const WindowMessage& c = GetParam();
  ASSERT_TRUE(WatchScreenChanges());
  HWND window = FindWindowW(kScreenChangesWindowClass, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId());
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(GetParent(window), nullptr) << "a top-level window hears the broadcasts";

  Play(A::PerMonitor, 96, {96, 144});
  ASSERT_EQ(Ask(-16), 144);
  g_monitorDpis = {96};
  SendMessageW(window, c.message, c.wParam, c.lParam);
  EXPECT_EQ(Ask(-16), c.isAChange ? 0 : 144);

  StopWatchingScreenChanges();
  EXPECT_FALSE(IsWindow(window));
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), kScreenChangesWindowClass, &windowClass))
      << "the class stays registered";
}

// The rectangle a WM_DPICHANGED suggests.
RECT g_suggested{0, 0, 10, 10};

INSTANTIATE_TEST_SUITE_P(
    Messages, FontHookScreenChangesWindow,
    ::testing::Values(WindowMessage{"DisplayChange", WM_DISPLAYCHANGE, 32, MAKELPARAM(1920, 1080), true},
                      WindowMessage{"SettingChange", WM_SETTINGCHANGE, SPI_SETWORKAREA, 0, true},
                      WindowMessage{"DpiChanged", WM_DPICHANGED, MAKEWPARAM(144, 144),
                                    reinterpret_cast<LPARAM>(&g_suggested), true},
                      WindowMessage{"TimeChange", WM_TIMECHANGE, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fonthooktest
