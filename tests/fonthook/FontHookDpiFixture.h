#pragma once
// FontHook with the DPI facts played by the test: the thread's awareness, the
// system DPI, the monitors' DPIs and the clock, through the hook's injected
// sources, so that every kind of thread and monitors of different DPIs run
// here, where Wine has only one of each.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "FontHookFixture.h"
#include "fonthook/DialogFontDpi.h"

namespace fonthooktest {

inline DpiAwareness g_awareness = DpiAwareness::Unaware;
inline std::vector<int> g_monitorDpis;
inline int g_awarenessQueries = 0;
inline int g_monitorWalks = 0;
inline DWORD g_nowMs = 0;

inline DpiAwareness PlayedAwareness() {
  ++g_awarenessQueries;
  return g_awareness;
}

inline bool PlayedMonitors(MonitorDpiVisitor visit, void* context) {
  ++g_monitorWalks;
  for (int dpi : g_monitorDpis)
    if (visit(dpi, context)) return true;
  return false;
}

inline DWORD WINAPI PlayedTick() { return g_nowMs; }

// How many walks of the monitors run at once, and the most that ever did: a
// played walk that threads may run together counts itself in and out.
inline std::atomic<int> g_walksInFlight{0};
inline std::atomic<int> g_mostWalksInFlight{0};
inline void WalkBegins() {
  const int inFlight = ++g_walksInFlight;
  int most = g_mostWalksInFlight.load();
  while (inFlight > most && !g_mostWalksInFlight.compare_exchange_weak(most, inFlight)) {
  }
}
inline void WalkEnds() { --g_walksInFlight; }

// GDI's side for many threads at once: the height it was asked for comes back.
inline HFONT WINAPI EchoHeight(const LOGFONTW* request) {
  return reinterpret_cast<HFONT>(static_cast<INT_PTR>(request->lfHeight));
}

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

// The active font of the fixture, -21 / 11 / 600 "Tahoma", as each DPI gets it:
// MulDiv(value, dpi, 96), halves away from zero.
struct ScaledSize {
  int dpi;
  LONG height;
  LONG width;
};
constexpr ScaledSize kScaledActive[] = {{96, -21, 11}, {120, -26, 14}, {144, -32, 17}, {192, -42, 22}};

inline ScaledSize ScaledActive(int dpi) {
  for (const ScaledSize& s : kScaledActive)
    if (s.dpi == dpi) return s;
  ADD_FAILURE() << "no scaled size for " << dpi;
  return {};
}

}  // namespace fonthooktest
