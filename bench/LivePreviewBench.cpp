// The cost of one keystroke in a number field of the settings window: the
// field's EN_CHANGE runs the live preview (three field reads, the face read,
// one font created and set on the preview label, the previous one deleted).
// Beside it, in the same run, its floors:
// - one preview update done the cheapest correct way: the three fields and the
//   face read through handles held, one CreateFontIndirectW, one WM_SETFONT
//   to the label, the previous font deleted;
// - the same keystroke into the same template, whose procedure does only
//   that update on the field's EN_CHANGE (the edit control's own work and the
//   notification included);
// - the edit control's own update, a field with no handler behind it.
// Prints BENCH lines.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "StandInHost.h"

namespace {

constexpr int kTemplate = 1010;
// Preset 2's controls, as the template numbers them.
constexpr int kHeight = 1023, kWidth = 1024, kWeight = 1025, kFace = 1002, kPreview = 1594;
constexpr int kRounds = 25;
constexpr int kKeystrokesPerRound = 200;

BOOL CALLBACK FindSettingsWindow(HWND w, LPARAM lp) {
  char caption[128] = {};
  GetWindowTextA(w, caption, sizeof(caption));
  if (std::string(caption) == "Harrowfen's Glintwork" && IsWindowVisible(w)) {
    *reinterpret_cast<HWND*>(lp) = w;
    return FALSE;
  }
  return TRUE;
}

// The floor window's controls, taken once when it is created.
struct FloorControls {
  HWND fields[3] = {};
  HWND face = nullptr;
  HWND preview = nullptr;
  HFONT font = nullptr;
};
FloorControls floorControls;

std::string TextOf(HWND control) {
  const int length = GetWindowTextLengthA(control);
  std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  GetWindowTextA(control, text.data(), static_cast<int>(text.size()));
  text.resize(std::char_traits<char>::length(text.c_str()));
  return text;
}

// One preview update, nothing avoidable in it.
void FloorPreviewUpdate() {
  FloorControls& c = floorControls;
  LONG numbers[3];
  for (int i = 0; i < 3; ++i) {
    const std::string text = TextOf(c.fields[i]);
    char* end = nullptr;
    numbers[i] = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0') return;
  }
  const std::string face = TextOf(c.face);
  LOGFONTW request{};
  request.lfHeight = numbers[0];
  request.lfWidth = numbers[1];
  request.lfWeight = numbers[2];
  MultiByteToWideChar(CP_ACP, 0, face.c_str(), -1, request.lfFaceName, LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectW(&request);
  if (font == nullptr) return;
  SendMessageW(c.preview, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  if (c.font != nullptr) DeleteObject(c.font);
  c.font = font;
}

INT_PTR CALLBACK FloorDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    FloorControls& c = floorControls;
    c.fields[0] = GetDlgItem(window, kHeight);
    c.fields[1] = GetDlgItem(window, kWidth);
    c.fields[2] = GetDlgItem(window, kWeight);
    c.face = GetDlgItem(window, kFace);
    c.preview = GetDlgItem(window, kPreview);
    return TRUE;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE && LOWORD(wParam) == kWeight) FloorPreviewUpdate();
  return FALSE;
}

// Microseconds per WM_SETTEXT on one field, alternating two texts.
double MicrosecondsPerKeystroke(HWND field, int count) {
  const double start = bench::Seconds();
  for (int i = 0; i < count; ++i) SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(i % 2 ? "400" : "700"));
  return (bench::Seconds() - start) * 1e6 / count;
}

double MicrosecondsPerFloorUpdate(int count) {
  const double start = bench::Seconds();
  for (int i = 0; i < count; ++i) FloorPreviewUpdate();
  return (bench::Seconds() - start) * 1e6 / count;
}

void SetText(HWND window, int id, const char* text) {
  SendMessageA(GetDlgItem(window, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

// The best round: other load on the machine only ever adds time.
double Best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

int main() {
  testhost::StandInHost host;
  if (host.Load(GLINTWORK_DLL_FILE) != 1) {
    std::fprintf(stderr, "the plug-in did not load\n");
    return 1;
  }
  host.RunCommand(host.CommandIdOf("HFGW_GUI"));
  HWND window = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindSettingsWindow, reinterpret_cast<LPARAM>(&window));
  if (window == nullptr) {
    std::fprintf(stderr, "no settings window\n");
    return 1;
  }
  HWND floorWindow =
      CreateDialogParamA(host.module(), MAKEINTRESOURCEA(kTemplate), host.mainWindow(), FloorDialogProc, 0);
  if (floorWindow == nullptr) {
    std::fprintf(stderr, "no floor window\n");
    return 1;
  }
  ShowWindow(floorWindow, SW_SHOW);
  // Both windows hold what the window's fill gives preset 2 (height -11,
  // width 0 at the factory), a face the test prefix has, and a weight.
  for (HWND w : {window, floorWindow}) {
    SetText(w, kHeight, "-11");
    SetText(w, kWidth, "0");
    SetText(w, kFace, "Tahoma");
  }
  HWND weight = GetDlgItem(window, kWeight);
  HWND floorWeight = GetDlgItem(floorWindow, kWeight);
  // Setting an edit control's text without the plug-in's handling behind it.
  HWND plain = CreateWindowExA(0, "EDIT", "", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);

  MicrosecondsPerKeystroke(weight, 200);  // warm-up
  MicrosecondsPerKeystroke(floorWeight, 200);
  // Rounds interleaved, so that a slow moment of the machine touches every
  // figure alike.
  std::vector<double> previewed, floorKeystroke, floorUpdate, bare;
  for (int round = 0; round < kRounds; ++round) {
    previewed.push_back(MicrosecondsPerKeystroke(weight, kKeystrokesPerRound));
    floorKeystroke.push_back(MicrosecondsPerKeystroke(floorWeight, kKeystrokesPerRound));
    floorUpdate.push_back(MicrosecondsPerFloorUpdate(kKeystrokesPerRound));
    bare.push_back(MicrosecondsPerKeystroke(plain, kKeystrokesPerRound));
  }
  // An invalid field stops at the read: no font is made.
  SetText(window, kHeight, "x");
  const double rejected = MicrosecondsPerKeystroke(weight, kKeystrokesPerRound * 2);
  DestroyWindow(plain);

  bench::PrintFigure("live_preview_keystroke", Best(previewed), "us");
  bench::PrintFigure("live_preview_update_floor", Best(floorUpdate), "us");
  bench::PrintFigure("live_preview_keystroke_floor", Best(floorKeystroke), "us");
  // The goal: at most 1.3.
  bench::PrintFigure("live_preview_keystroke_over_floor", Best(previewed) / Best(floorKeystroke), "x");
  bench::PrintFigure("live_preview_keystroke_invalid_field", rejected, "us");
  bench::PrintFigure("edit_settext_without_handler", Best(bare), "us");
  DestroyWindow(floorWindow);
  if (floorControls.font != nullptr) DeleteObject(floorControls.font);
  DestroyWindow(window);
  return 0;
}
