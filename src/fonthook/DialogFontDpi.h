#pragma once
// At which display scale a request for the standard dialog font is made.
//
// The dialog manager asks for "MS Shell Dlg" 8 pt at the DPI of the thread
// that makes the dialog: -11 at 96, -16 at 144. Which DPI that is depends on
// the thread's awareness: an unaware thread is told 96 and its windows are
// stretched; a system-aware thread makes its fonts at the system DPI; a
// per-monitor-aware one at the DPI of the monitor its window is on. The
// sources of those facts sit behind function pointers so that tests can play
// any of them, monitors of different DPIs included.
#include <windows.h>

enum class DpiAwareness : int { Unaware = 0, System = 1, PerMonitor = 2 };

// Called with each monitor's DPI; true stops the walk.
using MonitorDpiVisitor = bool (*)(int dpi, void* context);

struct DpiSources {
  // The calling thread's awareness: it may change at any time, so it is asked
  // per request.
  DpiAwareness (*threadAwareness)();
  // The system DPI, fixed for the life of the process: read once.
  int systemDpi;
  // Walks the attached monitors' DPIs until `visit` returns true; returns
  // whether it did.
  bool (*visitMonitorDpis)(MonitorDpiVisitor visit, void* context);
  // Milliseconds from any fixed point, wrapping: tells when the monitors'
  // DPIs as last walked are old enough to walk again.
  DWORD(WINAPI* tickMs)();
};

// What FontHook asks. Until ResolveDpiSources runs, every thread is at 96.
extern DpiSources HookDpiSources;

// Finds the system's DPI functions and reads the system DPI. Loads a library
// where the system has the monitor query in one not yet loaded: call it where
// loading is allowed (never from the hook, which may run under the loader
// lock), before the hook is installed. Returns whether the monitors' DPIs
// count (a system with per-monitor scales): only then do changes of the
// screens matter to the hook.
bool ResolveDpiSources();

// Walks the monitors of HookDpiSources now and keeps their DPIs for the
// requests to come, forgetting which heights missed: ResolveDpiSources does
// so, and whoever replaces HookDpiSources must too. What is kept answers
// until the screens change (NoteScreensChanged). A request that none of the
// kept DPIs explains walks again at once, unless its height missed less than
// kMonitorRewalkMs ago with the screens as they are. One thread walks at a
// time: another that needs a walk then waits for the walk in flight (at most
// kWalkWaitMs) and answers from what it found.
void RefreshMonitorDpis();
// Long enough that a stream of "MS Shell Dlg" at some other height costs a
// walk each tenth of a second at most; short enough that a height that
// missed just before a monitor changed unseen (no change noted) is soon seen
// at the new DPI.
constexpr DWORD kMonitorRewalkMs = 100;
// Far longer than a walk takes (a few hundred microseconds under Wine, less
// on Windows), a scheduler's time slice for a walker that was preempted
// included; short enough that a host thread never stalls noticeably behind a
// walker that is held (by a debugger, say). A thread that waited so long
// walks into an answer of its own.
constexpr DWORD kWalkWaitMs = 20;

// The monitors or their scales changed: a screen attached or taken away, a
// scale changed. Every DPI kept from the monitors, and every height that
// missed, is walked again at its next request. Any thread, at any time: it
// only counts the change. The screen-change window calls it (ScreenChanges.h).
void NoteScreensChanged();

// While one lives, the fonts that the thread that made it asks for are for a
// window whose DPI it knows better than the system may (one that a
// WM_DPICHANGED told its DPI): "MS Shell Dlg" at 0, or at 8 points at `dpi`,
// is the standard dialog font at `dpi`, and no other height is. One thread at
// a time: a second, while the first lives, changes nothing.
class DialogFontsForWindowAt {
 public:
  explicit DialogFontsForWindowAt(int dpi);
  ~DialogFontsForWindowAt();
  DialogFontsForWindowAt(const DialogFontsForWindowAt&) = delete;
  DialogFontsForWindowAt& operator=(const DialogFontsForWindowAt&) = delete;

 private:
  bool told_;
};

// -11 and 0 ask for the standard dialog font whatever the DPI: the font hook
// gives them the active font at the requesting thread's own DPI.
inline bool IsDialogFontHeightAtAnyDpi(LONG height) { return height == -11 || height == 0; }

// "MS Shell Dlg" at `height`: the DPI at which that is the standard dialog
// font for the calling thread, or 0 when it is not the standard dialog font.
// The DPI is one the thread can be at: 96 for an unaware thread, the system
// DPI for a system-aware one, the system's or an attached monitor's for a
// per-monitor one. -11 and 0 are the standard dialog font in every thread:
// 0 at the thread's own DPI (a per-monitor thread's is taken as the
// system's), -11 at 96 where the thread can be at 96 and at the thread's own
// DPI elsewhere. While a DialogFontsForWindowAt of the calling thread lives,
// its window's DPI decides instead.
int StandardDialogFontDpi(LONG height);

// The height a font of `points` points asks for at `dpi`.
inline LONG PointsToHeight(int points, int dpi) { return -MulDiv(points, dpi, 72); }

// "MS Shell Dlg" 8 pt is the standard dialog font at any DPI.
constexpr int kStandardDialogPoints = 8;
