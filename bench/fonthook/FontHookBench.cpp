// What the font hook costs a font creation in the host process, in one run:
// CreateFontIndirectW + DeleteObject unhooked, then with the hook passing the
// request on and substituting it (FontHook attached by this program, in
// rounds interleaved with the unhooked pair, and then through the plug-in
// loaded by the stand-in host); and the hook's decision alone, with GDI
// replaced by a stub. Each figure is printed beside its floor: what the least
// hook through the same hooking layer costs (one that only calls on, and one
// that only hands GDI a copy of the request). The decisions come at 96 and at
// 144 DPI: the system's DPI functions as found at installation, with the
// system DPI they read set to each (a thread's own query runs as it is).
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "BenchClock.h"
#include "SettingsFiles.h"
#include "StandInHost.h"
#include "detours.h"
#include "fonthook/DialogFontDpi.h"
#include "fonthook/FontHook.h"
#include "settings/ActiveFontCell.h"
#include "settings/FontSettings.h"

namespace {

constexpr int kRounds = 40;
constexpr int kPairsPerRound = 5000;
constexpr int kDecisionsPerRound = 2000000;

double NowNs() { return bench::Seconds() * 1e9; }

void Print(const std::string& name, double value, const char* unit) {
  bench::PrintFigure(("fonthook." + name).c_str(), value, unit);
}

LOGFONTW Request(LONG height, const wchar_t* face = L"MS Shell Dlg") {
  LOGFONTW r{};
  r.lfHeight = height;
  r.lfCharSet = DEFAULT_CHARSET;
  std::wcscpy(r.lfFaceName, face);
  return r;
}

using CreateFontFn = HFONT(WINAPI*)(const LOGFONTW*);

CreateFontFn GdiByName() {
  return reinterpret_cast<CreateFontFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"gdi32.dll"), "CreateFontIndirectW")));
}

// Per-pair times of several requests, measured in interleaved rounds so that
// a slow stretch of the machine hits them all alike; the smallest round of
// each is the figure least disturbed by the rest of the system.
std::vector<double> PairNs(CreateFontFn create, const std::vector<const LOGFONTW*>& requests,
                           int rounds = kRounds) {
  std::vector<double> best(requests.size(), 1e30);
  for (int round = 0; round < rounds; ++round)
    for (size_t r = 0; r < requests.size(); ++r) {
      const LOGFONTW* request = requests[r];
      const double start = NowNs();
      for (int i = 0; i < kPairsPerRound; ++i) DeleteObject(create(request));
      best[r] = std::min(best[r], (NowNs() - start) / kPairsPerRound);
    }
  return best;
}

// The floors: the least that any hook through the same hooking layer costs.
CreateFontFn g_onward = nullptr;  // the trampoline while one of them is attached

HFONT WINAPI CallingOnDetour(const LOGFONTW* request) { return g_onward(request); }

// The least copy: the record as straight-line pointer-sized moves (a
// compiler's own copy of 92 bytes may be a slower string move on x86).
template <size_t... I>
void CopyRecord(LOGFONTW& to, const LOGFONTW& from, std::index_sequence<I...>) {
  using Word = uintptr_t;
  auto* target = reinterpret_cast<unsigned char*>(&to);
  const auto* source = reinterpret_cast<const unsigned char*>(&from);
  Word word;
  ((std::memcpy(&word, source + I * sizeof word, sizeof word), std::memcpy(target + I * sizeof word, &word, sizeof word)),
   ...);
}

void CopyRecord(LOGFONTW& to, const LOGFONTW& from) {
  static_assert(sizeof(LOGFONTW) % sizeof(uint32_t) == 0);
  constexpr size_t kWords = sizeof(LOGFONTW) / sizeof(uintptr_t);
  CopyRecord(to, from, std::make_index_sequence<kWords>());
  // x64: the last four bytes of 92
  if constexpr (kWords * sizeof(uintptr_t) < sizeof(LOGFONTW))
    std::memcpy(reinterpret_cast<unsigned char*>(&to) + kWords * sizeof(uintptr_t),
                reinterpret_cast<const unsigned char*>(&from) + kWords * sizeof(uintptr_t), sizeof(uint32_t));
}

HFONT WINAPI CopyingDetour(const LOGFONTW* request) {
  if (request == nullptr) return g_onward(request);
  LOGFONTW copy;
  CopyRecord(copy, *request);
  return g_onward(&copy);
}

// A road into GDI for the pair: none (the unhooked function), or a detour
// attached with its own trampoline pointer.
struct Road {
  CreateFontFn* onward;
  CreateFontFn detour;
};

bool Detour(bool attach, const Road& road) {
  DetourTransactionBegin();
  DetourUpdateThread(GetCurrentThread());
  auto* pointer = reinterpret_cast<PVOID*>(road.onward);
  auto* detour = reinterpret_cast<PVOID>(road.detour);
  attach ? DetourAttach(pointer, detour) : DetourDetach(pointer, detour);
  return DetourTransactionCommit() == NO_ERROR;
}

// Like PairNs, with each round run once per road, the detours attached and
// detached around their turn: a slow stretch of the machine then hits the
// unhooked pair, the floors and the hook alike.
std::vector<std::vector<double>> PairNsByRoad(CreateFontFn gdi, const std::vector<Road>& roads,
                                              const std::vector<const LOGFONTW*>& requests) {
  std::vector<std::vector<double>> best(roads.size(), std::vector<double>(requests.size(), 1e30));
  for (int round = 0; round < kRounds; ++round)
    for (size_t road = 0; road < roads.size(); ++road) {
      const bool detoured = roads[road].detour != nullptr;
      if (detoured) {
        *roads[road].onward = gdi;
        if (!Detour(true, roads[road])) return {};
      }
      for (size_t r = 0; r < requests.size(); ++r) {
        const double start = NowNs();
        for (int i = 0; i < kPairsPerRound; ++i) DeleteObject(gdi(requests[r]));
        best[road][r] = std::min(best[road][r], (NowNs() - start) / kPairsPerRound);
      }
      if (detoured && !Detour(false, roads[road])) return {};
    }
  return best;
}

volatile LONG g_sink = 0;
HFONT WINAPI StubCreateFont(const LOGFONTW* request) {
  g_sink = request->lfHeight;
  return reinterpret_cast<HFONT>(1);
}

// The decisions' floors, called as FontHook is, with the same stub behind
// RealCreateFontIndirectW: calling on alone, and handing on a copy alone.
HFONT WINAPI CallingOnDecision(const LOGFONTW* request) { return RealCreateFontIndirectW(request); }

HFONT WINAPI CopyingDecision(const LOGFONTW* request) {
  LOGFONTW copy;
  CopyRecord(copy, *request);
  return RealCreateFontIndirectW(&copy);
}

template <typename Call>
double EachNs(Call call, int perRound) {
  double best = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    const double start = NowNs();
    for (int i = 0; i < perRound; ++i) call();
    best = std::min(best, (NowNs() - start) / perRound);
  }
  return best;
}

double CallNs(CreateFontFn call, const LOGFONTW& request, int perRound = kDecisionsPerRound) {
  return EachNs([&] { call(&request); }, perRound);
}

// The monitors' walk is a system query of its own, far dearer than a
// decision: fewer calls a round.
constexpr int kWalksPerRound = 2000;

bool NeverMatches(int dpi, void*) {
  g_sink = dpi;
  return false;
}

BOOL CALLBACK CountMonitor(HMONITOR, HDC, LPRECT, LPARAM count) {
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}

// A laptop at 150 % and a screen at 100 % beside it, the primary first.
bool LaptopAndScreen(MonitorDpiVisitor visit, void* context) { return visit(144, context) || visit(96, context); }

DpiAwareness PerMonitorAtOnce() { return DpiAwareness::PerMonitor; }

bool Substituted(CreateFontFn create, const LOGFONTW& request) {
  HFONT font = create(&request);
  LOGFONTW got{};
  GetObjectW(font, sizeof got, &got);
  DeleteObject(font);
  return std::wstring(got.lfFaceName) == L"Courier New" && got.lfHeight == -21;
}

}  // namespace

int main() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
  SetThreadAffinityMask(GetCurrentThread(), 1);
  const CreateFontFn gdi = GdiByName();
  // Another face at the standard height: the whole face compared, and refused.
  const LOGFONTW passed = Request(-11, L"Tahoma");
  const LOGFONTW matched = Request(-11);
  // The standard face at 9 points, and at 8 points at 144 DPI.
  const LOGFONTW dialogFaceOtherHeight = Request(-12);
  const LOGFONTW dialogFaceOtherHeight144 = Request(-18);
  const LOGFONTW matched144 = Request(-16);

  // The hook's decision, with FontHook from the same sources as the DLL and
  // GDI replaced by a stub whose own call cost is taken off.
  RealCreateFontIndirectW = &StubCreateFont;
  FontSettings.activeFont = FontSpec{-21, 9, 700, "Courier New"};
  PublishActiveFont();
  ResolveDpiSources();
  DpiSources& sources = HookDpiSources;
  const int screenDpi = sources.systemDpi;
  const double stub = CallNs(&StubCreateFont, passed);
  const double callingOn = CallNs(&CallingOnDecision, passed) - stub;
  const double copying = CallNs(&CopyingDecision, matched) - stub;
  sources.systemDpi = 96;
  const double decidePassed = CallNs(&FontHook, passed) - stub;
  const double decideSubstituted = CallNs(&FontHook, matched) - stub;
  // Answered from the monitors' DPIs as last walked, and walked again each
  // time the last walk grows old enough: that walk's cost is in the figure,
  // spread over the calls between walks.
  const double decideDialogFaceOtherHeight = CallNs(&FontHook, dialogFaceOtherHeight) - stub;
  sources.systemDpi = 144;
  const double decidePassed144 = CallNs(&FontHook, passed) - stub;
  const double decideSubstituted144 = CallNs(&FontHook, matched144) - stub;
  const double decideSubstituted144Minus11 = CallNs(&FontHook, matched) - stub;
  const double decideDialogFaceOtherHeight144 =
      CallNs(&FontHook, dialogFaceOtherHeight144) - stub;
  // The same -11 with those two monitors played: a request at 96, found
  // among the monitors' DPIs as last walked.
  const auto walkMonitors = sources.visitMonitorDpis;
  sources.visitMonitorDpis = &LaptopAndScreen;
  RefreshMonitorDpis();
  if (sources.threadAwareness() != DpiAwareness::PerMonitor || StandardDialogFontDpi(-11) != 96) {
    std::fprintf(stderr, "bench_fonthook: -11 beside a monitor at 96 was not taken at 96\n");
    return 1;
  }
  const double decideMinus11TwoMonitors = CallNs(&FontHook, matched) - stub;
  sources.visitMonitorDpis = walkMonitors;
  RefreshMonitorDpis();
  // What a hit among the kept DPIs costs, now that it is trusted only while
  // the screens have not changed since their walk: the same -11, found at
  // the DPI of the system's real monitors (a walk through the system), with
  // the thread's awareness answered at once so that its query hides nothing.
  // Then the same with a change of screens noted before each request, so
  // that each walks the monitors again: what a hit would cost if it walked.
  const auto threadAwareness = sources.threadAwareness;
  sources.threadAwareness = &PerMonitorAtOnce;
  const double decideKeptHit = CallNs(&FontHook, matched) - stub;
  const double decideAfterAChange = EachNs(
      [&] {
        NoteScreensChanged();
        FontHook(&matched);
      },
      kWalksPerRound) - stub;
  sources.threadAwareness = threadAwareness;
  RefreshMonitorDpis();
  sources.systemDpi = screenDpi;
  // The queries behind them: the thread's awareness, asked for each standard
  // face at another height or at a system DPI other than 96, beside a call
  // through a pointer to a function that answers at once; and the walk over
  // the monitors, for a per-monitor thread's request that the system DPI
  // does not explain, beside the enumeration alone.
  DpiAwareness (*const answersAtOnce)() = [] { return DpiAwareness::PerMonitor; };
  DpiAwareness (*volatile awarenessOf)() = sources.threadAwareness;
  DpiAwareness (*volatile atOnce)() = answersAtOnce;
  const double awarenessQuery = EachNs([&] { g_sink = static_cast<LONG>(awarenessOf()); }, kDecisionsPerRound);
  const double awarenessFloor = EachNs([&] { g_sink = static_cast<LONG>(atOnce()); }, kDecisionsPerRound);
  const double monitorWalk = EachNs([&] { sources.visitMonitorDpis(&NeverMatches, nullptr); }, kWalksPerRound);
  int monitors = 0;
  const double monitorEnumeration =
      EachNs([&] { EnumDisplayMonitors(nullptr, nullptr, &CountMonitor, reinterpret_cast<LPARAM>(&monitors)); },
             kWalksPerRound);
  // Its largest part: one consistent read of the published active font into
  // the record for GDI.
  double read = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    LOGFONTW record;
    const double start = NowNs();
    for (int i = 0; i < kDecisionsPerRound; ++i) {
      PublishedActiveFont.ApplyTo(record);
      g_sink = record.lfFaceName[i & 15];
    }
    read = std::min(read, (NowNs() - start) / kDecisionsPerRound);
  }

  // The settings the DLL reads at load: Normal mode, a distinct active font.
  testsupport::RemoveSettings();
  CreateDirectoryA(testsupport::HarrowfenFolder().c_str(), nullptr);
  CreateDirectoryA(testsupport::GlintworkFolder().c_str(), nullptr);
  testsupport::WriteFile(testsupport::SettingsFile(),
                         "[Default]\r\nMode=0\r\nHeight=-21\r\nWidth=9\r\nWeight=700\r\nFace=Courier New\r\n");

  // What GDI itself receives when the hook substitutes: its own cost may
  // differ from the request's, and that difference is not the hook's.
  LOGFONTW active = matched;
  active.lfHeight = -21;
  active.lfWidth = 9;
  active.lfWeight = 700;
  std::wcscpy(active.lfFaceName, L"Courier New");

  PairNs(gdi, {&passed});  // warm GDI's handle table
  // FontHook from the same objects as the DLL's, attached here the same way,
  // so that it can take its turn in every round; the DLL itself follows.
  RealCreateFontIndirectW = gdi;
  const Road hook{&RealCreateFontIndirectW, &FontHook};
  if (!Detour(true, hook)) return 1;
  const bool hookActs = Substituted(gdi, matched) && !Substituted(gdi, passed);
  if (!Detour(false, hook) || !hookActs) {
    std::fprintf(stderr, "bench_fonthook: FontHook attached here did not substitute as it should\n");
    return 1;
  }
  const std::vector<std::vector<double>> roads = PairNsByRoad(
      gdi, {{nullptr, nullptr}, {&g_onward, &CallingOnDetour}, {&g_onward, &CopyingDetour}, hook},
      {&passed, &matched, &active});
  if (roads.empty()) {
    std::fprintf(stderr, "bench_fonthook: a detour could not be attached or removed\n");
    return 1;
  }
  const double unhookedPassed = roads[0][0], unhookedMatched = roads[0][1], unhookedActive = roads[0][2];
  const double callingOnPair = roads[1][0], copyingPair = roads[2][1];
  const double hookPassed = roads[3][0], hookSubstituted = roads[3][1];

  testhost::StandInHost host;
  if (host.Load(GLINTWORK_DLL_FILE) != 1 || !Substituted(gdi, matched) || Substituted(gdi, passed)) {
    std::fprintf(stderr, "bench_fonthook: the plug-in did not install its hook\n");
    return 1;
  }
  // As many rounds as all the roads above took together: a longer stretch
  // in which to meet a quiet machine.
  const std::vector<double> plugin = PairNs(gdi, {&passed, &matched}, kRounds * 6);
  testsupport::RemoveSettings();

  const auto percent = [](double hooked, double unhooked) { return 100.0 * (hooked - unhooked) / unhooked; };
  Print("pair_unhooked", unhookedPassed, "ns");
  Print("pair_unhooked_dialog_font", unhookedMatched, "ns");
  Print("pair_unhooked_active_font", unhookedActive, "ns");
  Print("pair_hooked_passed_on", hookPassed, "ns");
  Print("pair_floor_detour_calling_on", callingOnPair, "ns");
  Print("pair_hooked_substituted", hookSubstituted, "ns");
  Print("pair_floor_detour_copying", copyingPair, "ns");
  Print("passed_on_overhead", percent(hookPassed, unhookedPassed), "%");
  Print("passed_on_overhead_floor", percent(callingOnPair, unhookedPassed), "%");
  Print("substituted_overhead", percent(hookSubstituted, unhookedMatched), "%");
  Print("substituted_overhead_floor", percent(copyingPair, unhookedMatched), "%");
  // The hook's own share: against GDI creating the substituted record unhooked.
  Print("substituted_overhead_vs_active_font", percent(hookSubstituted, unhookedActive), "%");
  // Through the plug-in as the host loads it, measured after the rounds of
  // the unhooked pair: a change in the machine's speed since then shows here.
  Print("pair_plugin_passed_on", plugin[0], "ns");
  Print("pair_plugin_substituted", plugin[1], "ns");
  Print("plugin_passed_on_overhead", percent(plugin[0], unhookedPassed), "%");
  Print("plugin_substituted_overhead", percent(plugin[1], unhookedMatched), "%");
  // Another face passed on, at 96 and 144 DPI alike.
  Print("decision_passed_on", decidePassed, "ns");
  Print("decision_passed_on_dpi144", decidePassed144, "ns");
  Print("decision_passed_on_floor", callingOn, "ns");
  Print("decision_substituted", decideSubstituted, "ns");
  Print("decision_substituted_dpi144", decideSubstituted144, "ns");
  Print("decision_substituted_dpi144_minus11", decideSubstituted144Minus11, "ns");
  // -11 from a per-monitor thread at a system DPI of 144 with monitors at 144
  // and 96: taken at 96.
  Print("decision_substituted_dpi144_minus11_two_monitors", decideMinus11TwoMonitors, "ns");
  Print("decision_substituted_floor", copying, "ns");
  // -11 at 144 found among the kept DPIs of the real monitors (at 96 here),
  // checking that the screens have not changed since their walk; and the
  // same after a change before each request, which walks again (beside
  // dpi_monitor_walk).
  Print("decision_substituted_kept_monitor_hit", decideKeptHit, "ns");
  Print("decision_substituted_kept_monitor_after_a_change", decideAfterAChange, "ns");
  // The standard face at a height that is not its own: under Wine every
  // thread is per-monitor aware, so this looks at the monitors' DPIs as last
  // walked, and walks them again once the last walk is kMonitorRewalkMs old.
  Print("decision_dialog_face_other_height_passed_on", decideDialogFaceOtherHeight, "ns");
  Print("decision_dialog_face_other_height_passed_on_dpi144", decideDialogFaceOtherHeight144, "ns");
  Print("dpi_thread_awareness_query", awarenessQuery, "ns");
  Print("dpi_thread_awareness_query_floor", awarenessFloor, "ns");
  Print("dpi_monitor_walk", monitorWalk, "ns");
  Print("dpi_monitor_walk_floor_enumeration", monitorEnumeration, "ns");
  Print("active_font_read", read, "ns");
  return 0;
}
