#include "fonthook/DialogFontDpi.h"

#include <atomic>
#include <cstdint>

#include "settings/DisplayScale.h"

namespace {

// "MS Shell Dlg" 8 pt is the standard dialog font at any DPI.
constexpr int kStandardDialogPoints = 8;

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

// The DPIs of the monitors as last walked, shared by every thread that asks.
// Each entry is one word, the DPI above the height of the standard dialog
// font at it, so that a reader never pairs one walk's DPI with another's
// height. Only the thread that holds g_walking writes them.
constexpr int kKeptDpis = 8;
constexpr int kMoreThanKept = kKeptDpis + 1;  // the count when some did not fit
std::atomic<uint32_t> g_keptDpis[kKeptDpis];
std::atomic<int> g_keptCount{0};

// One walk at a time: the walk is a system query far dearer than a request,
// and the threads that miss while it runs would find no more than it does.
std::atomic<bool> g_walking{false};

bool ClaimWalk() {
  bool idle = false;
  return g_walking.compare_exchange_strong(idle, true, std::memory_order_acquire, std::memory_order_relaxed);
}

void EndWalk() { g_walking.store(false, std::memory_order_release); }

// When each height that no monitor explained at its last walk had that
// walk. A height is gated on its own, so that a window remade for a
// monitor's new DPI walks at once even while another height keeps missing.
// The heights of 8 points up to about 1,150 DPI have a slot each; taller
// ones share slot 0, which no height reaching the walk has.
constexpr uint32_t kGatedHeights = 128;
std::atomic<bool> g_heightMissed[kGatedHeights];
std::atomic<DWORD> g_heightMissedAtMs[kGatedHeights];

uint32_t GateSlot(LONG height) {
  const uint32_t magnitude = 0u - static_cast<uint32_t>(height);
  return magnitude < kGatedHeights ? magnitude : 0;
}

bool MissedRecently(const DpiSources& sources, uint32_t slot) {
  return g_heightMissed[slot].load(std::memory_order_acquire) &&
         sources.tickMs() - g_heightMissedAtMs[slot].load(std::memory_order_relaxed) < kMonitorRewalkMs;
}

// What the last walk for a height found: missed, when; or found.
void RecordWalkFor(uint32_t slot, bool found, DWORD walkedAtMs) {
  if (found) {
    g_heightMissed[slot].store(false, std::memory_order_relaxed);
    return;
  }
  g_heightMissedAtMs[slot].store(walkedAtMs, std::memory_order_relaxed);
  g_heightMissed[slot].store(true, std::memory_order_release);
}

uint32_t KeptEntry(int dpi) {
  return static_cast<uint32_t>(dpi) << 16 | (0u - static_cast<uint32_t>(PointsToHeight(kStandardDialogPoints, dpi)));
}

// The height's magnitude as kept; one that does not fit 16 bits matches none.
uint32_t KeptHeight(LONG height) { return 0u - static_cast<uint32_t>(height); }

// The kept DPI at which `height` is the standard dialog font, or 0; `count`
// tells whether the last walk kept them all.
int KeptDpiFor(LONG height, int& count) {
  count = g_keptCount.load(std::memory_order_acquire);
  const int kept = count < kKeptDpis ? count : kKeptDpis;
  const uint32_t wanted = KeptHeight(height);
  for (int i = 0; i < kept; ++i) {
    const uint32_t entry = g_keptDpis[i].load(std::memory_order_relaxed);
    if ((entry & 0xFFFF) == wanted) return static_cast<int>(entry >> 16);
  }
  return 0;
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

// Walks every monitor, keeps their DPIs and answers for `height` as the walk
// found them. Only the holder of g_walking calls it; `startedMs` is when.
int WalkAndKeep(const DpiSources& sources, LONG height, DWORD& startedMs) {
  startedMs = sources.tickMs();
  Walked walked{height, 0, 0, false, {}};
  sources.visitMonitorDpis(&KeepMonitorDpi, &walked);
  for (int i = 0; i < walked.count; ++i) g_keptDpis[i].store(walked.entries[i], std::memory_order_relaxed);
  g_keptCount.store(walked.moreThanKept ? kMoreThanKept : walked.count, std::memory_order_release);
  return walked.dpi;
}

// A per-monitor thread's request that the system DPI does not explain: the
// kept DPIs first; then the monitors again, unless this height missed less
// than kMonitorRewalkMs ago (a walk that kept every DPI it found is trusted
// that long) or another thread is walking them now.
int MonitorDpiFor(const DpiSources& sources, LONG height) {
  int count = 0;
  if (const int dpi = KeptDpiFor(height, count)) return dpi;
  const uint32_t slot = GateSlot(height);
  if (count != kMoreThanKept && MissedRecently(sources, slot)) return 0;
  if (!ClaimWalk()) return 0;
  // The walk that held the claim last may have found this height or missed it.
  int dpi = KeptDpiFor(height, count);
  if (dpi == 0 && (count == kMoreThanKept || !MissedRecently(sources, slot))) {
    DWORD startedMs = 0;
    dpi = WalkAndKeep(sources, height, startedMs);
    RecordWalkFor(slot, dpi != 0, startedMs);
  }
  EndWalk();
  return dpi;
}

}  // namespace

DpiSources HookDpiSources = {&AlwaysUnaware, kStandardDpi, &NoMonitors, &GetTickCount};

void RefreshMonitorDpis() {
  // Never called from the hook: waiting here for a walk in flight is allowed.
  while (!ClaimWalk()) Sleep(0);
  for (std::atomic<bool>& missed : g_heightMissed) missed.store(false, std::memory_order_relaxed);
  DWORD startedMs = 0;
  WalkAndKeep(HookDpiSources, 0, startedMs);
  EndWalk();
}

void ResolveDpiSources() {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  const auto threadContext = Lookup<GetThreadDpiAwarenessContextFn>(user32, "GetThreadDpiAwarenessContext");
  const auto awarenessOf = Lookup<GetAwarenessFromDpiAwarenessContextFn>(user32, "GetAwarenessFromDpiAwarenessContext");
  const auto dpiForSystem = Lookup<GetDpiForSystemFn>(user32, "GetDpiForSystem");
  if (threadContext == nullptr || awarenessOf == nullptr || dpiForSystem == nullptr) {
    // No per-thread awareness: the whole process makes its dialogs at the
    // screen's DPI as GDI reports it to the process.
    HookDpiSources = {&AlwaysSystemAware, ScreenLogPixelsY(), &NoMonitors, &GetTickCount};
    RefreshMonitorDpis();
    return;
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
}

int StandardDialogFontDpi(LONG height) {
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
