// What the font hook costs a font creation in the host process, in one run:
// CreateFontIndirectW + DeleteObject before the plug-in is loaded, then with
// the hook passing the request on and substituting it; and the hook's
// decision alone, with GDI replaced by a stub.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "SettingsFiles.h"
#include "StandInHost.h"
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

LOGFONTW Request(LONG height) {
  LOGFONTW r{};
  r.lfHeight = height;
  r.lfCharSet = DEFAULT_CHARSET;
  std::wcscpy(r.lfFaceName, L"MS Shell Dlg");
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
std::vector<double> PairNs(CreateFontFn create, const std::vector<const LOGFONTW*>& requests) {
  std::vector<double> best(requests.size(), 1e30);
  for (int round = 0; round < kRounds; ++round)
    for (size_t r = 0; r < requests.size(); ++r) {
      const LOGFONTW* request = requests[r];
      const double start = NowNs();
      for (int i = 0; i < kPairsPerRound; ++i) DeleteObject(create(request));
      best[r] = std::min(best[r], (NowNs() - start) / kPairsPerRound);
    }
  return best;
}

volatile LONG g_sink = 0;
HFONT WINAPI StubCreateFont(const LOGFONTW* request) {
  g_sink = request->lfHeight;
  return reinterpret_cast<HFONT>(1);
}

double CallNs(CreateFontFn call, const LOGFONTW& request) {
  double best = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    const double start = NowNs();
    for (int i = 0; i < kDecisionsPerRound; ++i) call(&request);
    best = std::min(best, (NowNs() - start) / kDecisionsPerRound);
  }
  return best;
}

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
  const LOGFONTW passed = Request(-12);  // the whole face compared, then the height refused
  const LOGFONTW matched = Request(-11);

  // The hook's decision, with FontHook from the same sources as the DLL and
  // GDI replaced by a stub whose own call cost is taken off.
  RealCreateFontIndirectW = &StubCreateFont;
  FontSettings.activeFont = FontSpec{-21, 9, 700, "Courier New"};
  PublishActiveFont();
  const double stub = CallNs(&StubCreateFont, passed);
  const double decidePassed = CallNs(&FontHook, passed) - stub;
  const double decideSubstituted = CallNs(&FontHook, matched) - stub;
  // Its largest part: one consistent read of the published active font.
  double read = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    GdiFontRecord record;
    const double start = NowNs();
    for (int i = 0; i < kDecisionsPerRound; ++i) {
      PublishedActiveFont.Read(record);
      g_sink = record.face[0];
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
  const std::vector<double> unhooked = PairNs(gdi, {&passed, &matched, &active});

  testhost::StandInHost host;
  if (host.Load(GLINTWORK_DLL_FILE) != 1 || !Substituted(gdi, matched) || Substituted(gdi, passed)) {
    std::fprintf(stderr, "bench_fonthook: the plug-in did not install its hook\n");
    return 1;
  }
  const std::vector<double> hooked = PairNs(gdi, {&passed, &matched, &active});
  const double unhookedPassed = unhooked[0], unhookedMatched = unhooked[1], unhookedActive = unhooked[2];
  const double hookedPassed = hooked[0], hookedSubstituted = hooked[1], hookedActiveAsked = hooked[2];
  testsupport::RemoveSettings();

  Print("pair_unhooked", unhookedPassed, "ns");
  Print("pair_unhooked_dialog_font", unhookedMatched, "ns");
  Print("pair_unhooked_active_font", unhookedActive, "ns");
  Print("pair_hooked_passed_on", hookedPassed, "ns");
  Print("pair_hooked_substituted", hookedSubstituted, "ns");
  Print("passed_on_overhead", 100.0 * (hookedPassed - unhookedPassed) / unhookedPassed, "%");
  Print("pair_hooked_active_font_passed_on", hookedActiveAsked, "ns");
  Print("substituted_overhead", 100.0 * (hookedSubstituted - unhookedMatched) / unhookedMatched, "%");
  // The hook's own share: against GDI creating the substituted record unhooked.
  Print("substituted_overhead_vs_active_font", 100.0 * (hookedSubstituted - unhookedActive) / unhookedActive, "%");
  Print("decision_passed_on", decidePassed, "ns");
  Print("decision_substituted", decideSubstituted, "ns");
  Print("active_font_read", read, "ns");
  return 0;
}
