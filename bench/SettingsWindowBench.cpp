// Time to create and fill the settings window (reload the settings file,
// enumerate the machine's fonts, fill four face boxes, four previews) and show
// it, through the real DLL in the stand-in host; beside it, in the same run,
// the three floors of the work the window must do:
// - the same template created and shown with a procedure that does nothing,
// - the font enumeration as the window calls it, with a callback that counts,
// - the cheapest fill: the template's own four boxes (CBS_SORT), their handles
//   taken once, drawing off, every listed name added with CB_ADDSTRING to each
//   box in list order;
// then the open over the sum of the three, and the window's phases, taken one
// by one with the plug-in's own code linked into this program, in a window
// from the same template. Prints BENCH lines.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "CountingEnumeration.h"
#include "StandInHost.h"
#include "settings/FontSettings.h"
#include "settings/SettingsFile.h"
#include "ui/FontFamilyList.h"
#include "ui/PresetPanel.h"
#include "ui/SettingsCommands.h"
#include "ui/SettingsControls.h"
#include "ui/SettingsDialog.h"
#include "ui/SettingsDialogIds.h"

namespace {

constexpr int kRounds = 20;

double Milliseconds(double from, double to) { return 1000.0 * (to - from); }

BOOL CALLBACK MatchSettingsWindow(HWND window, LPARAM param) {
  char text[64] = {};
  GetWindowTextA(window, text, sizeof text);
  if (std::string(text) != "Harrowfen's Glintwork") return TRUE;
  *reinterpret_cast<HWND*>(param) = window;
  return FALSE;
}

HWND FindSettingsWindow() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), MatchSettingsWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

// One run of the action that creates the window, timed; then CANCEL.
double OpenAndClose(testhost::StandInHost& host, int command, LRESULT* names) {
  const double start = bench::Seconds();
  host.RunCommand(command);
  const double end = bench::Seconds();
  HWND window = FindSettingsWindow();
  if (window == nullptr) return -1;
  if (names != nullptr) *names = SendDlgItemMessageA(window, IDC_GW_FACE1, CB_GETCOUNT, 0, 0);
  testhost::StandInHost::PumpMessages();
  SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
  testhost::StandInHost::PumpMessages();
  return Milliseconds(start, end);
}

INT_PTR CALLBACK BareDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

void Close(HWND window) {
  testhost::StandInHost::PumpMessages();
  DestroyWindow(window);
  testhost::StandInHost::PumpMessages();
}

// The same template created and shown with a procedure that does nothing.
double BareTemplate(HMODULE module, HWND owner) {
  const double start = bench::Seconds();
  HWND window = CreateDialogParamA(module, MAKEINTRESOURCEA(IDD_GLINTWORK_SETTINGS), owner, BareDialogProc, 0);
  ShowWindow(window, SW_SHOW);
  const double end = bench::Seconds();
  Close(window);
  return Milliseconds(start, end);
}

// The floor of the fill: the template's four boxes, not shown, each box looked
// up once, drawing off while each name is added to each box in list order.
// Nothing else: a lookup by id per add (GetDlgItem, SendDlgItemMessage) is a
// Wine server call, a cost the floor must not carry.
double FillFloor(HMODULE module, HWND owner, const std::vector<std::string>& names) {
  HWND window = CreateDialogParamA(module, MAKEINTRESOURCEA(IDD_GLINTWORK_SETTINGS), owner, BareDialogProc, 0);
  const double start = bench::Seconds();
  HWND boxes[kPresetCount];
  for (int n = 0; n < kPresetCount; ++n) boxes[n] = GetDlgItem(window, kPresetControls[n].face);
  for (HWND box : boxes) SendMessageA(box, WM_SETREDRAW, FALSE, 0);
  for (const std::string& name : names)
    for (HWND box : boxes) SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  for (HWND box : boxes) SendMessageA(box, WM_SETREDRAW, TRUE, 0);
  const double end = bench::Seconds();
  Close(window);
  return Milliseconds(start, end);
}

// The phase window's controls, taken in its "controls" phase.
SettingsControls phaseControls;

bool IsPhaseWindow(HWND window) { return window != nullptr && window == phaseControls.window; }

// The window's procedure without its WM_INITDIALOG work, which the phases
// below do step by step; commands still run, so that setting a number field
// runs the live preview as in the real window.
INT_PTR CALLBACK PhaseDialogProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND) {
    HandleSettingsCommand(CommandWindow{phaseControls, &IsPhaseWindow}, LOWORD(wParam), HIWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

enum Phase { kTemplate, kControls, kReload, kEnumeration, kFill, kFieldsAndFaces, kPreviews, kShowing, kPhaseCount };
const char* const kPhaseNames[kPhaseCount] = {"template", "controls",         "reload",   "enumeration",
                                              "fill",     "fields_and_faces", "previews", "showing"};

void Phases(HMODULE module, HWND owner, double (&ms)[kPhaseCount]) {
  double mark = bench::Seconds();
  auto next = [&](Phase phase) {
    const double now = bench::Seconds();
    ms[phase] = Milliseconds(mark, now);
    mark = now;
  };
  HWND window = CreateDialogParamA(module, MAKEINTRESOURCEA(IDD_GLINTWORK_SETTINGS), owner, PhaseDialogProc, 0);
  next(kTemplate);
  phaseControls = TakeSettingsControls(window);
  next(kControls);
  LoadSettings();
  next(kReload);
  EnumerateFontFamilies();
  next(kEnumeration);
  AddFontFamiliesToFaceBoxes(phaseControls);
  next(kFill);
  ShowFontSettings(phaseControls);
  next(kFieldsAndFaces);
  PreviewAllPresets(phaseControls);
  next(kPreviews);
  ShowWindow(window, SW_SHOW);
  next(kShowing);
  DeletePreviewFonts(phaseControls);
  Close(window);
  phaseControls = SettingsControls{};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  testhost::StandInHost host;
  if (host.Load(GLINTWORK_DLL_FILE) != 1) {
    std::fprintf(stderr, "cannot load the plug-in\n");
    return 1;
  }
  const int command = host.CommandIdOf("HFGW_GUI");
  LRESULT names = 0;
  const double first = OpenAndClose(host, command, &names);
  if (first < 0) {
    std::fprintf(stderr, "no settings window\n");
    return 1;
  }
  // The first enumeration of this program's own list finds every name new.
  double start = bench::Seconds();
  EnumerateFontFamilies();
  const double firstEnumeration = Milliseconds(start, bench::Seconds());
  const std::vector<std::string> listed = FontFamilyList;

  // Interleaved, so that a slow moment of the machine touches every figure alike.
  std::vector<double> open, bare, floor, enumerationFloor, phases[kPhaseCount];
  long reports = 0;
  for (int i = 0; i < kRounds; ++i) {
    open.push_back(OpenAndClose(host, command, nullptr));
    bare.push_back(BareTemplate(host.module(), host.mainWindow()));
    floor.push_back(FillFloor(host.module(), host.mainWindow(), listed));
    enumerationFloor.push_back(bench::TimeCountingEnumeration(&reports));
    double ms[kPhaseCount];
    Phases(host.module(), host.mainWindow(), ms);
    for (int p = 0; p < kPhaseCount; ++p) phases[p].push_back(ms[p]);
  }

  std::printf("BENCH\tsettings_window_font_names\t%ld\tnames\n", static_cast<long>(names));
  std::printf("BENCH\tsettings_window_font_reports\t%ld\treports\n", reports);
  bench::PrintFigure("settings_window_open_first", first, "ms");
  bench::PrintFigure("settings_window_open_median", Median(open), "ms");
  bench::PrintFigure("settings_window_open_min", *std::min_element(open.begin(), open.end()), "ms");
  bench::PrintFigure("settings_template_bare_open_median", Median(bare), "ms");
  bench::PrintFigure("settings_enumeration_floor_median", Median(enumerationFloor), "ms");
  bench::PrintFigure("settings_face_boxes_fill_floor_median", Median(floor), "ms");
  const double floors = Median(bare) + Median(enumerationFloor) + Median(floor);
  bench::PrintFigure("settings_floors_sum", floors, "ms");
  // The goal: at most 1.2.
  bench::PrintFigure("settings_window_open_over_floors", Median(open) / floors, "x");
  double sum = 0;
  for (int p = 0; p < kPhaseCount; ++p) {
    const std::string name = std::string("settings_phase_") + kPhaseNames[p] + "_median";
    bench::PrintFigure(name.c_str(), Median(phases[p]), "ms");
    sum += Median(phases[p]);
  }
  bench::PrintFigure("settings_phases_sum_of_medians", sum, "ms");
  bench::PrintFigure("settings_phase_enumeration_first", firstEnumeration, "ms");
  return 0;
}
