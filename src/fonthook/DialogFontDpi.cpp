#include "fonthook/DialogFontDpi.h"

#include <atomic>
#include <cstdint>

#include "settings/DisplayScale.h"

namespace {

DpiAwareness AlwaysUnaware() { return DpiAwareness::Unaware; }
DpiAwareness AlwaysSystemAware() { return DpiAwareness::System; }
bool NoMonitors(MonitorDpiVisitor, void*) { return false; }

// The functions of newer systems, found by name so that the DLL still loads
// where they are missing. Declared here: the platform headers of the oldest
// supported system do not have them.
using DpiContext = HANDLE;
using GetThreadDpiAwarenessContextFn = DpiContext(WINAPI*)();
using GetAwarenessFromDpiAwarenessContextFn = int(WINAPI*)(DpiContext);
using SetThreadDpiAwarenessContextFn = DpiContext(WINAPI*)(DpiContext);
using GetDpiForSystemFn = UINT(WINAPI*)();
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int type, UINT* x, UINT* y);
const DpiContext kPerMonitorAwareContext = reinterpret_cast<DpiContext>(static_cast<INT_PTR>(-3));
constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI: what the dialog manager scales by
#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
constexpr DWORD LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x00000800;
#endif

GetThreadDpiAwarenessContextFn g_threadContext = nullptr;
GetAwarenessFromDpiAwarenessContextFn g_awarenessOf = nullptr;
GetDpiForMonitorFn g_dpiForMonitor = nullptr;

template <typename Fn>
Fn Lookup(HMODULE module, const char* name) {
  return module == nullptr ? nullptr : reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

DpiAwareness CallingThreadAwareness() {
  switch (g_awarenessOf(g_threadContext())) {
    case 1: return DpiAwareness::System;
    case 2: return DpiAwareness::PerMonitor;
    default: return DpiAwareness::Unaware;  // an invalid context included
  }
}

struct MonitorWalk {
  MonitorDpiVisitor visit;
  void* context;
  bool stopped;
};

BOOL CALLBACK VisitMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  auto* walk = reinterpret_cast<MonitorWalk*>(data);
  UINT x = 0, y = 0;
  if (SUCCEEDED(g_dpiForMonitor(monitor, kEffectiveDpi, &x, &y)) && walk->visit(static_cast<int>(y), walk->context))
    walk->stopped = true;
  return walk->stopped ? FALSE : TRUE;
}

bool VisitAttachedMonitorDpis(MonitorDpiVisitor visit, void* context) {
  MonitorWalk walk{visit, context, false};
  EnumDisplayMonitors(nullptr, nullptr, &VisitMonitor, reinterpret_cast<LPARAM>(&walk));
  return walk.stopped;
}

// The DPI GDI reports for the screen to this process: on a system without
// per-thread awareness, the one its dialogs are made at (96 where the system
// stretches an unaware process's windows).
int ScreenLogPixelsY() {
  const HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kStandardDpi;
}

// An unaware thread is told 96 for the system DPI: ask as an aware one.
int SystemDpi(GetDpiForSystemFn dpiForSystem, SetThreadDpiAwarenessContextFn setContext) {
  const DpiContext previous = setContext != nullptr ? setContext(kPerMonitorAwareContext) : nullptr;
  const int dpi = static_cast<int>(dpiForSystem());
  if (previous != nullptr) setContext(previous);
  return dpi > 0 ? dpi : kStandardDpi;
}

// How many changes of the screens have been noted. What a walk kept, and a
// height's miss, hold only for the count that walk began at.
std::atomic<uint32_t> g_screensChanges{0};

// The DPIs of the monitors as last walked, shared by every thread that asks.
// Each entry is one word, the DPI above the height of the standard dialog
// font at it, so that a reader never pairs one walk's DPI with another's
// height. The state, one word written after the entries, holds the count of
// changes the walk began at above how many entries it kept. Only the thread
// that holds the walk writes them.
constexpr int kKeptDpis = 8;
constexpr int kMoreThanKept = kKeptDpis + 1;  // the count when some did not fit
constexpr uint32_t kCountBits = 4;
std::atomic<uint32_t> g_keptDpis[kKeptDpis];
std::atomic<uint32_t> g_keptState{0};

uint32_t KeptState(uint32_t changes, int count) { return changes << kCountBits | static_cast<uint32_t>(count); }

// One walk at a time: the walk is a system query far dearer than a request,
// and the threads that need one while it runs would find no more than it
// does. Odd while a walk is in flight; each walk adds 2.
std::atomic<uint32_t> g_walks{0};

// `walks` is left at the count seen: odd when another thread walks.
bool ClaimWalk(uint32_t& walks) {
  walks = g_walks.load(std::memory_order_relaxed);
  return (walks & 1) == 0 &&
         g_walks.compare_exchange_strong(walks, walks + 1, std::memory_order_acquire, std::memory_order_relaxed);
}

void EndWalk(uint32_t claimed) { g_walks.store(claimed + 2, std::memory_order_release); }

// Waits for the walk in flight (the one that made the count `walks`) to end,
// taking no lock; false when it took longer than kWalkWaitMs.
bool WaitForWalk(const DpiSources& sources, uint32_t walks) {
  const DWORD startedMs = sources.tickMs();
  while (g_walks.load(std::memory_order_acquire) == walks) {
    if (sources.tickMs() - startedMs >= kWalkWaitMs) return false;
    // The walker may be waiting for this very processor.
    if (!SwitchToThread()) YieldProcessor();
  }
  return true;
}

// When each height that no monitor explained at its last walk had that
// walk, and with which screens: the low bits of the count of changes it began
// at, marked (0: no miss kept; two counts 128 changes apart, within the
// gate's tenth of a second, do not happen). A height is gated on its own, so
// that a window remade for a monitor's new DPI walks at once even while
// another height keeps missing. The heights of 8 points up to about 1,150 DPI
// have a slot each; taller ones share slot 0, which no height reaching the
// walk has.
constexpr uint32_t kGatedHeights = 128;
std::atomic<uint8_t> g_heightMissedIn[kGatedHeights];
std::atomic<DWORD> g_heightMissedAtMs[kGatedHeights];

uint8_t MissedIn(uint32_t changes) { return static_cast<uint8_t>(0x80 | (changes & 0x7F)); }

uint32_t GateSlot(LONG height) {
  const uint32_t magnitude = 0u - static_cast<uint32_t>(height);
  return magnitude < kGatedHeights ? magnitude : 0;
}

bool MissedRecently(const DpiSources& sources, uint32_t slot, uint32_t changes) {
  return g_heightMissedIn[slot].load(std::memory_order_acquire) == MissedIn(changes) &&
         sources.tickMs() - g_heightMissedAtMs[slot].load(std::memory_order_relaxed) < kMonitorRewalkMs;
}

// What the last walk for a height found: missed, when and with which
// screens; or found.
void RecordWalkFor(uint32_t slot, bool found, uint32_t changes, DWORD walkedAtMs) {
  if (found) {
    g_heightMissedIn[slot].store(0, std::memory_order_relaxed);
    return;
  }
  g_heightMissedAtMs[slot].store(walkedAtMs, std::memory_order_relaxed);
  g_heightMissedIn[slot].store(MissedIn(changes), std::memory_order_release);
}

uint32_t KeptEntry(int dpi) {
  return static_cast<uint32_t>(dpi) << 16 | (0u - static_cast<uint32_t>(PointsToHeight(kStandardDialogPoints, dpi)));
}

// The height's magnitude as kept; one that does not fit 16 bits matches none.
uint32_t KeptHeight(LONG height) { return 0u - static_cast<uint32_t>(height); }

// What the last walk kept says of `height`: the DPI at which it is the
// standard dialog font (0: none kept), whether that walk saw the screens as
// `changes` counts them, and whether it kept every DPI it found.
struct Kept {
  int dpi;
  bool current;
  bool complete;
};

Kept KeptFor(LONG height, uint32_t changes) {
  const uint32_t state = g_keptState.load(std::memory_order_acquire);
  const int count = static_cast<int>(state & ((1u << kCountBits) - 1));
  const int kept = count < kKeptDpis ? count : kKeptDpis;
  const uint32_t wanted = KeptHeight(height);
  int dpi = 0;
  for (int i = 0; i < kept; ++i) {
    const uint32_t entry = g_keptDpis[i].load(std::memory_order_relaxed);
    if ((entry & 0xFFFF) == wanted) {
      dpi = static_cast<int>(entry >> 16);
      break;
    }
  }
  return Kept{dpi, (state ^ (changes << kCountBits)) >> kCountBits == 0, count != kMoreThanKept};
}

struct Walked {
  LONG height;
  int dpi;  // of the first monitor whose standard dialog font is `height`
  int count;
  bool moreThanKept;
  uint32_t entries[kKeptDpis];
};

bool KeepMonitorDpi(int dpi, void* context) {
  auto* walked = static_cast<Walked*>(context);
  if (dpi <= 0 || dpi > 0xFFFF) return false;  // no scale a monitor has
  const uint32_t entry = KeptEntry(dpi);
  if (walked->dpi == 0 && (entry & 0xFFFF) == KeptHeight(walked->height)) walked->dpi = dpi;
  for (int i = 0; i < walked->count; ++i)
    if (walked->entries[i] == entry) return false;
  if (walked->count < kKeptDpis)
    walked->entries[walked->count++] = entry;
  else
    walked->moreThanKept = true;
  return false;
}

// Walks every monitor and answers for `height` (0: for none) as the walk
// found them.
Walked Walk(const DpiSources& sources, LONG height) {
  Walked walked{height, 0, 0, false, {}};
  sources.visitMonitorDpis(&KeepMonitorDpi, &walked);
  return walked;
}

// Walks, and keeps what it found for the screens as `changes` counts them.
// Only the holder of the walk calls it.
int WalkAndKeep(const DpiSources& sources, LONG height, uint32_t changes) {
  const DWORD startedMs = sources.tickMs();
  const Walked walked = Walk(sources, height);
  for (int i = 0; i < walked.count; ++i) g_keptDpis[i].store(walked.entries[i], std::memory_order_relaxed);
  g_keptState.store(KeptState(changes, walked.moreThanKept ? kMoreThanKept : walked.count),
                    std::memory_order_release);
  if (height != 0) RecordWalkFor(GateSlot(height), walked.dpi != 0, changes, startedMs);
  return walked.dpi;
}

// Each round answers, or waits for one walk that another thread needed
// (perhaps for a height of its own): enough for every thread of a host that
// remakes its dialogs at once to have its walk. Past them, this thread walks
// for itself.
constexpr int kMostRounds = 16;

// A per-monitor thread's request that the system DPI does not explain: the
// kept DPIs, while the screens are as they were at their walk; then the
// monitors again, unless this height missed less than kMonitorRewalkMs ago
// with the screens as they are now (a walk that kept every DPI it found is
// trusted that long). A thread that finds another walking waits for that
// walk and answers from what it kept.
int MonitorDpiFor(const DpiSources& sources, LONG height) {
  const uint32_t slot = GateSlot(height);
  for (int round = 0; round < kMostRounds; ++round) {
    const uint32_t changes = g_screensChanges.load(std::memory_order_acquire);
    const Kept kept = KeptFor(height, changes);
    if (kept.current) {
      if (kept.dpi != 0) return kept.dpi;
      if (kept.complete && MissedRecently(sources, slot, changes)) return 0;
    }
    uint32_t walks = 0;
    if (ClaimWalk(walks)) {
      // The walk that held the claim last may have answered this already.
      const uint32_t now = g_screensChanges.load(std::memory_order_acquire);
      const Kept last = KeptFor(height, now);
      int dpi = last.current ? last.dpi : 0;
      if (dpi == 0 && (!last.current || !last.complete || !MissedRecently(sources, slot, now)))
        dpi = WalkAndKeep(sources, height, now);
      EndWalk(walks);
      return dpi;
    }
    if ((walks & 1) != 0 && !WaitForWalk(sources, walks)) break;
  }
  // The walker is held up: an answer of this thread's own, kept for no one.
  return Walk(sources, height).dpi;
}

// The thread that a DialogFontsForWindowAt speaks for (0: none), and the DPI
// it tells.
std::atomic<DWORD> g_windowThread{0};
std::atomic<int> g_windowDpi{0};

// Only the thread that told it reads its own DPI: its own stores, in order.
int ToldWindowDpi() {
  const DWORD thread = g_windowThread.load(std::memory_order_relaxed);
  return thread != 0 && thread == GetCurrentThreadId() ? g_windowDpi.load(std::memory_order_relaxed) : 0;
}

}  // namespace

DpiSources HookDpiSources = {&AlwaysUnaware, kStandardDpi, &NoMonitors, &GetTickCount};

void RefreshMonitorDpis() {
  // Never called from the hook: waiting here for a walk in flight is allowed.
  uint32_t walks = 0;
  while (!ClaimWalk(walks)) Sleep(0);
  for (std::atomic<uint8_t>& missed : g_heightMissedIn) missed.store(0, std::memory_order_relaxed);
  WalkAndKeep(HookDpiSources, 0, g_screensChanges.load(std::memory_order_acquire));
  EndWalk(walks);
}

void NoteScreensChanged() { g_screensChanges.fetch_add(1, std::memory_order_release); }

DialogFontsForWindowAt::DialogFontsForWindowAt(int dpi) : told_(false) {
  if (dpi <= 0) return;
  DWORD none = 0;
  told_ = g_windowThread.compare_exchange_strong(none, GetCurrentThreadId(), std::memory_order_relaxed);
  if (told_) g_windowDpi.store(dpi, std::memory_order_relaxed);
}

DialogFontsForWindowAt::~DialogFontsForWindowAt() {
  if (told_) g_windowThread.store(0, std::memory_order_relaxed);
}

bool ResolveDpiSources() {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  const auto threadContext = Lookup<GetThreadDpiAwarenessContextFn>(user32, "GetThreadDpiAwarenessContext");
  const auto awarenessOf = Lookup<GetAwarenessFromDpiAwarenessContextFn>(user32, "GetAwarenessFromDpiAwarenessContext");
  const auto dpiForSystem = Lookup<GetDpiForSystemFn>(user32, "GetDpiForSystem");
  if (threadContext == nullptr || awarenessOf == nullptr || dpiForSystem == nullptr) {
    // No per-thread awareness: the whole process makes its dialogs at the
    // screen's DPI as GDI reports it to the process.
    HookDpiSources = {&AlwaysSystemAware, ScreenLogPixelsY(), &NoMonitors, &GetTickCount};
    RefreshMonitorDpis();
    return false;
  }
  g_threadContext = threadContext;
  g_awarenessOf = awarenessOf;
  DpiSources sources{&CallingThreadAwareness,
                     SystemDpi(dpiForSystem, Lookup<SetThreadDpiAwarenessContextFn>(user32, "SetThreadDpiAwarenessContext")),
                     &NoMonitors, &GetTickCount};
  // Stays loaded: the hook calls into it for the rest of the process.
  g_dpiForMonitor = Lookup<GetDpiForMonitorFn>(LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32),
                                               "GetDpiForMonitor");
  if (g_dpiForMonitor != nullptr) sources.visitMonitorDpis = &VisitAttachedMonitorDpis;
  HookDpiSources = sources;
  RefreshMonitorDpis();
  return g_dpiForMonitor != nullptr;
}

int StandardDialogFontDpi(LONG height) {
  // A window that knows its DPI asks for its dialog font there.
  if (const int dpi = ToldWindowDpi())
    return height == 0 || height == PointsToHeight(kStandardDialogPoints, dpi) ? dpi : 0;
  const DpiSources& sources = HookDpiSources;
  if (IsDialogFontHeightAtAnyDpi(height)) {
    // At a system DPI of 96 every thread is at 96, whatever its awareness.
    if (sources.systemDpi == kStandardDpi) return kStandardDpi;
    const DpiAwareness awareness = sources.threadAwareness();
    if (awareness == DpiAwareness::Unaware) return kStandardDpi;
    // -11 is 8 points at 96: a per-monitor thread asks for it there when its
    // window is on a monitor at 96, beside a system at another DPI.
    if (height != 0 && awareness == DpiAwareness::PerMonitor)
      if (const int dpi = MonitorDpiFor(sources, height)) return dpi;
    return sources.systemDpi;
  }
  if (height > 0) return 0;
  const DpiAwareness awareness = sources.threadAwareness();
  if (awareness == DpiAwareness::Unaware) return 0;
  if (height == PointsToHeight(kStandardDialogPoints, sources.systemDpi)) return sources.systemDpi;
  if (awareness != DpiAwareness::PerMonitor) return 0;
  return MonitorDpiFor(sources, height);
}
