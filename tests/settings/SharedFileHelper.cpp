// One host instance that shares settings.ini with others, for the tests of
// the shared file (SharedFile.h). It loads the real DLL into the stand-in host:
//   start [--dll PATH]                 one start-up; reports whether it read a
//                                      key as its built-in fallback
//   actions MS PERIOD [--dll PATH]     a start-up, then "Set Font to #1" to
//                                      "#4" in turn for MS milliseconds
//   run [--dll PATH] [--pump MS] [--ctrl] [--loading EVENT] STEP...
//                                      a start-up, then these steps in turn,
//                                      then MS milliseconds (300) of messages.
//                                      A step is an action's identifier or:
//                                        @sleep MS     messages for MS ms
//                                        @signal EVENT sets a named event
//                                        @wait EVENT   messages until it is set
//                                        @gui          opens the settings window
//                                        @type ID TEXT WM_SETTEXT to its control
//                                        @click ID     clicks its button
//                                        @unload       the host's unload call
//                                        @free         FreeLibrary of the DLL
//                                        @end          reports and ends at once
//                                        @thread ID    the action from a thread
//                                                      of its own, which has no
//                                                      message loop (waited for)
//                                        @show ID      reports the text of the
//                                                      settings window's control
//                                        @block MS     no messages for MS ms (its
//                                                      timer's retries wait)
//                                      --ctrl: Ctrl held at start (no hook);
//                                      --loading: set just before the entry call;
//                                      --stall MS: the DLL's first rename of a
//                                      file waits MS ms first, its lock held;
//                                      --stalled EVENT: set as that wait begins
//   drive MS WRITERS STARTERS [PERIOD] [--dll-own P] [--dll-other P]
//                                      a whole shared run (the figures), with
//                                      WRITERS and STARTERS as letters o
//                                      (this architecture) and x (the other)
// Each prints one line of "key value" pairs, then a "box" line for each box
// seen, a "dll_box" line for each MessageBoxW call of the DLL and a "shown"
// line for each @show. Every wait of the DLL in WaitForSingleObject (its wait
// for the file) is timed on the way, its opens of files (CreateFileW, from
// the end of the start-up on), its writes (WriteFile) and its moves of files
// (MoveFileExW) are counted, and each move tells whether the
// file moved was flushed (FlushFileBuffers) after its last write.
#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "BoxWatcher.h"
#include "ImportPatch.h"
#include "SettingsFiles.h"
#include "SharedFile.h"
#include "StandInHost.h"

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// ---- what the DLL does, seen through its imports --------------------------

int fallbacks = 0;
int writes = 0;
double longestWait = 0;

using IntA = UINT(WINAPI*)(LPCSTR, LPCSTR, INT, LPCSTR);
using IntW = UINT(WINAPI*)(LPCWSTR, LPCWSTR, INT, LPCWSTR);
using StringA = DWORD(WINAPI*)(LPCSTR, LPCSTR, LPCSTR, LPSTR, DWORD, LPCSTR);
using StringW = DWORD(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPWSTR, DWORD, LPCWSTR);
using Wait = DWORD(WINAPI*)(HANDLE, DWORD);
IntA realIntA;
IntW realIntW;
StringA realStringA;
StringW realStringW;
Wait realWait;

// The file holds none of the fallbacks, so a result equal to one is one.
UINT WINAPI CountIntA(LPCSTR s, LPCSTR k, INT d, LPCSTR f) {
  const UINT r = realIntA(s, k, d, f);
  if (r == UINT(d)) ++fallbacks;
  return r;
}
UINT WINAPI CountIntW(LPCWSTR s, LPCWSTR k, INT d, LPCWSTR f) {
  const UINT r = realIntW(s, k, d, f);
  if (r == UINT(d)) ++fallbacks;
  return r;
}
DWORD WINAPI CountStringA(LPCSTR s, LPCSTR k, LPCSTR d, LPSTR b, DWORD n, LPCSTR f) {
  const DWORD r = realStringA(s, k, d, b, n, f);
  if (d != nullptr && k != nullptr && std::strcmp(b, d) == 0) ++fallbacks;
  return r;
}
DWORD WINAPI CountStringW(LPCWSTR s, LPCWSTR k, LPCWSTR d, LPWSTR b, DWORD n, LPCWSTR f) {
  const DWORD r = realStringW(s, k, d, b, n, f);
  if (d != nullptr && k != nullptr && std::wcscmp(b, d) == 0) ++fallbacks;
  return r;
}
// The files the DLL wrote and has not flushed since, and those it flushed
// since their last write, by their path.
std::vector<std::wstring> unflushed, flushed;

std::wstring PathOf(HANDLE file) {
  wchar_t path[1024] = {};
  const DWORD length = GetFinalPathNameByHandleW(file, path, 1024, 0);
  std::wstring text(path, length < 1024 ? length : 0);
  if (text.rfind(L"\\\\?\\", 0) == 0) text = text.substr(4);
  return text;
}

bool Holds(std::vector<std::wstring>& paths, const std::wstring& path, bool remove) {
  for (auto at = paths.begin(); at != paths.end(); ++at)
    if (_wcsicmp(at->c_str(), path.c_str()) == 0) {
      if (remove) paths.erase(at);
      return true;
    }
  return false;
}

int opens = 0;
bool countOpens = false;
using OpenFn = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
OpenFn realOpen;
HANDLE WINAPI CountOpen(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                        DWORD flags, HANDLE model) {
  if (countOpens) ++opens;
  return realOpen(path, access, share, security, disposition, flags, model);
}

using WriteFn = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
using FlushFn = BOOL(WINAPI*)(HANDLE);
WriteFn realWrite;
FlushFn realFlush;
BOOL WINAPI CountWrite(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  ++writes;
  const std::wstring path = PathOf(file);
  Holds(flushed, path, true);
  if (!Holds(unflushed, path, false)) unflushed.push_back(path);
  return realWrite(file, data, size, written, overlapped);
}
BOOL WINAPI NoteFlush(HANDLE file) {
  const BOOL done = realFlush(file);
  const std::wstring path = PathOf(file);
  if (done && Holds(unflushed, path, true)) flushed.push_back(path);
  return done;
}
DWORD WINAPI TimeWait(HANDLE h, DWORD ms) {
  const double start = Now();
  const DWORD r = realWait(h, ms);
  const double waited = (Now() - start) * 1e3;
  if (waited > longestWait) longestWait = waited;
  return r;
}

// The settings error boxes as the DLL asks for them: Wine draws no topmost
// style, so the call is what tells.
struct BoxCall {
  bool ownerIsMain;
  bool captionGiven;
  UINT type;
  std::wstring text;
};
std::vector<BoxCall> boxCalls;
HWND hostWindow = nullptr;
using BoxW = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT);
BoxW realBoxW;
int WINAPI RecordBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  boxCalls.push_back({owner != nullptr && owner == hostWindow, caption != nullptr, type, text != nullptr ? text : L""});
  return realBoxW(owner, text, caption, type);
}

// Each file put in place by a move: all of them, and those that put a
// complete copy beside settings.ini over it in one step.
int moves = 0;
int movesOverFile = 0;
int movesFlushed = 0;  // of a file flushed after its last write
DWORD stallMs = 0;     // --stall
HANDLE stalled = nullptr;  // --stalled
using MoveW = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);
MoveW realMoveW;
BOOL WINAPI RecordMoveW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (stallMs != 0) {
    if (stalled != nullptr) SetEvent(stalled);
    Sleep(stallMs);
    stallMs = 0;
  }
  if (from != nullptr && Holds(flushed, from, true)) ++movesFlushed;
  const BOOL moved = realMoveW(from, to, flags);
  ++moves;
  const std::wstring file = testsupport::SettingsFileW();
  if (moved && from != nullptr && to != nullptr && _wcsicmp(from, (file + L".tmp").c_str()) == 0 &&
      _wcsicmp(to, file.c_str()) == 0 && flags == (MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    ++movesOverFile;
  return moved;
}

// Ctrl held as the host starts: the font hook stays out, so nothing pins
// the DLL and FreeLibrary unmaps it.
using KeyState = SHORT(WINAPI*)(int);
KeyState realKeyState;
SHORT WINAPI CtrlHeld(int key) { return key == VK_CONTROL ? 1 : realKeyState(key); }

// Access faults in or at the image of a DLL freed meanwhile: code of it that
// still ran (a timer), even where the message loop swallows the fault.
uintptr_t freedBase = 0;
uintptr_t freedEnd = 0;
std::atomic<int> faultsInFreedImage{0};
LONG CALLBACK NoteFault(EXCEPTION_POINTERS* e) {
  if (e->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && freedEnd != 0) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(e->ExceptionRecord->ExceptionAddress);
    const uintptr_t target = e->ExceptionRecord->NumberParameters > 1 ? e->ExceptionRecord->ExceptionInformation[1] : 0;
    if ((at >= freedBase && at < freedEnd) || (target >= freedBase && target < freedEnd)) ++faultsInFreedImage;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

uintptr_t ImageSize(HMODULE m) {
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(m);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const BYTE*>(m) + dos->e_lfanew);
  return nt->OptionalHeader.SizeOfImage;
}

struct Watched {
  explicit Watched(HMODULE m)
      : intA(m, "kernel32.dll", "GetPrivateProfileIntA", reinterpret_cast<void*>(&CountIntA)),
        intW(m, "kernel32.dll", "GetPrivateProfileIntW", reinterpret_cast<void*>(&CountIntW)),
        stringA(m, "kernel32.dll", "GetPrivateProfileStringA", reinterpret_cast<void*>(&CountStringA)),
        stringW(m, "kernel32.dll", "GetPrivateProfileStringW", reinterpret_cast<void*>(&CountStringW)),
        write(m, "kernel32.dll", "WriteFile", reinterpret_cast<void*>(&CountWrite)),
        flush(m, "kernel32.dll", "FlushFileBuffers", reinterpret_cast<void*>(&NoteFlush)),
        open(m, "kernel32.dll", "CreateFileW", reinterpret_cast<void*>(&CountOpen)),
        wait(m, "kernel32.dll", "WaitForSingleObject", reinterpret_cast<void*>(&TimeWait)),
        box(m, "user32.dll", "MessageBoxW", reinterpret_cast<void*>(&RecordBoxW)),
        move(m, "kernel32.dll", "MoveFileExW", reinterpret_cast<void*>(&RecordMoveW)) {
    realIntA = reinterpret_cast<IntA>(intA.original());
    realIntW = reinterpret_cast<IntW>(intW.original());
    realStringA = reinterpret_cast<StringA>(stringA.original());
    realStringW = reinterpret_cast<StringW>(stringW.original());
    realWrite = reinterpret_cast<WriteFn>(write.original());
    realFlush = reinterpret_cast<FlushFn>(flush.original());
    realOpen = reinterpret_cast<OpenFn>(open.original());
    realWait = reinterpret_cast<Wait>(wait.original());
    realBoxW = reinterpret_cast<BoxW>(box.original());
    realMoveW = reinterpret_cast<MoveW>(move.original());
  }
  ImportPatch intA, intW, stringA, stringW, write, flush, open, wait, box, move;
};

// ---- the modes ------------------------------------------------------------

std::wstring Argument(int argc, wchar_t** argv, const wchar_t* name) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::wcscmp(argv[i], name) == 0) return argv[i + 1];
  return L"";
}

std::wstring DllPath(int argc, wchar_t** argv) {
  const std::wstring given = Argument(argc, argv, L"--dll");
  return given.empty() ? testhost::ProgramFolder() + GLINTWORK_DLL_FILE : given;
}

void Pump(DWORD ms) {
  const DWORD end = GetTickCount() + ms;
  do {
    testhost::StandInHost::PumpMessages();
    Sleep(1);
  } while (int(GetTickCount() - end) < 0);
}

bool HasFlag(int argc, wchar_t** argv, const wchar_t* name) {
  for (int i = 1; i < argc; ++i)
    if (std::wcscmp(argv[i], name) == 0) return true;
  return false;
}

HANDLE NamedEvent(const std::wstring& name) { return CreateEventW(nullptr, TRUE, FALSE, name.c_str()); }

// Message boxes are answered; the settings window is left to the steps.
bool AnswerMessageBoxes(const testsupport::SeenBox& box) {
  if (GetDlgItem(box.window, 1032) != nullptr) return false;  // the settings window's SAVE
  testsupport::BoxWatcher::Press(box.window, GetDlgItem(box.window, IDOK) != nullptr ? IDOK : IDCANCEL);
  return true;
}

// A start-up of the DLL with its file calls watched; boxes are answered and
// reported.
struct Instance {
  Instance(int argc, wchar_t** argv) : boxes(&AnswerMessageBoxes) {
    const std::wstring dll = DllPath(argc, argv);
    module = LoadLibraryW(dll.c_str());
    if (module == nullptr) return;
    watched = std::make_unique<Watched>(module);
    if (HasFlag(argc, argv, L"--ctrl")) {
      ctrl = std::make_unique<ImportPatch>(module, "user32.dll", "GetAsyncKeyState", reinterpret_cast<void*>(&CtrlHeld));
      realKeyState = reinterpret_cast<KeyState>(ctrl->original());
    }
    hostWindow = host.mainWindow();
    const std::wstring stall = Argument(argc, argv, L"--stall");
    if (!stall.empty()) stallMs = DWORD(_wtoi(stall.c_str()));
    const std::wstring stalledName = Argument(argc, argv, L"--stalled");
    if (!stalledName.empty()) stalled = CreateEventW(nullptr, TRUE, FALSE, stalledName.c_str());
    const std::wstring loading = Argument(argc, argv, L"--loading");
    if (!loading.empty()) SetEvent(NamedEvent(loading));
    const double start = Now();
    loaded = host.Load(dll);
    entryMs = (Now() - start) * 1e3;
    startFallbacks = fallbacks;
    startWrites = writes;
    countOpens = true;
  }
  bool Run(const char* identifier) {
    const int id = host.CommandIdOf(identifier);
    return id != 0 && host.RunCommand(id);
  }
  void Report(const char* extra = "") {
    std::printf("fallbacks %d writes %d entry_ms %.2f longest_wait_ms %.2f boxes %zu dll_boxes %zu moves %d "
                "moves_over_file %d moves_flushed %d actions_ms %.2f longest_action_ms %.2f unload_ms %.2f mapped %d "
                "faults %d opens %d%s\n",
                startFallbacks, startWrites, entryMs, longestWait, boxes.Seen().size(), boxCalls.size(), moves,
                movesOverFile, movesFlushed, actionsMs, longestActionMs, unloadMs, mapped, faultsInFreedImage.load(),
                opens, extra);
    for (const std::string& line : shown) std::printf("%s\n", line.c_str());
    for (const testsupport::SeenBox& box : boxes.Seen()) {
      std::printf("box");
      for (const wchar_t c : box.text) std::printf(" %04x", unsigned(c));
      std::printf("\n");
    }
    for (const BoxCall& call : boxCalls) {
      std::printf("dll_box owner_main %d caption_given %d type %u text", call.ownerIsMain ? 1 : 0,
                  call.captionGiven ? 1 : 0, call.type);
      for (const wchar_t c : call.text) std::printf(" %04x", unsigned(c));
      std::printf("\n");
    }
    std::fflush(stdout);
  }
  // FreeLibrary for this program's reference and the host's: the imports are
  // put back first, while the image is there.
  void Free() {
    ctrl.reset();
    watched.reset();
    const std::wstring path = DllPathOf(module);
    freedBase = reinterpret_cast<uintptr_t>(module);
    freedEnd = freedBase + ImageSize(module);
    AddVectoredExceptionHandler(1, &NoteFault);
    FreeLibrary(module);
    FreeLibrary(module);
    HMODULE still = nullptr;
    mapped = GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, path.c_str(), &still) && still != nullptr;
    module = nullptr;
  }
  static std::wstring DllPathOf(HMODULE m) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(m, path, MAX_PATH);
    return path;
  }
  testsupport::BoxWatcher boxes;
  testhost::StandInHost host;
  HMODULE module = nullptr;
  std::unique_ptr<Watched> watched;
  std::unique_ptr<ImportPatch> ctrl;
  int loaded = 0;
  double entryMs = 0;
  int startFallbacks = 0;
  int startWrites = 0;
  double actionsMs = 0;
  double longestActionMs = 0;
  double unloadMs = -1;
  int mapped = -1;
  std::vector<std::string> shown;  // the @show lines
};

// An action run from a thread of its own, which never takes a message: as an
// extension or a script of the host may run one.
struct ThreadAction {
  Instance* instance;
  std::string identifier;
  bool ran = false;
};
DWORD WINAPI RunOnThread(void* argument) {
  auto* action = static_cast<ThreadAction*>(argument);
  action->ran = action->instance->Run(action->identifier.c_str());
  return 0;
}

int Start(int argc, wchar_t** argv) {
  Instance instance(argc, argv);
  if (instance.loaded != 1) return 3;
  instance.Report();
  return 0;
}

int Actions(int argc, wchar_t** argv) {
  if (argc < 4) return 2;
  const DWORD ms = DWORD(_wtoi(argv[2]));
  const DWORD period = DWORD(_wtoi(argv[3]));
  Instance instance(argc, argv);
  if (instance.loaded != 1) return 3;
  const DWORD end = GetTickCount() + ms;
  int count = 0;
  int last = 0;
  do {
    const int n = count % 4 + 1;
    if (!instance.Run(("HFGW_" + std::to_string(n)).c_str())) return 4;
    ++count;
    last = n;
    testhost::StandInHost::PumpMessages();
    if (period != 0) Pump(period);
  } while (int(GetTickCount() - end) < 0);
  // A save that had to wait is tried again by a timer of this thread.
  Pump(1000);
  const std::string extra = " actions " + std::to_string(count) + " last " + std::to_string(last);
  instance.Report(extra.c_str());
  return 0;
}

BOOL CALLBACK FindSettingsWindow(HWND w, LPARAM found) {
  wchar_t cls[64] = {}, caption[128] = {};
  GetClassNameW(w, cls, 64);
  GetWindowTextW(w, caption, 128);
  if (std::wcscmp(cls, L"#32770") == 0 && std::wcscmp(caption, L"Harrowfen's Glintwork") == 0 && IsWindowVisible(w)) {
    *reinterpret_cast<HWND*>(found) = w;
    return FALSE;
  }
  return TRUE;
}

std::string Narrow(const wchar_t* text) {
  std::string narrow;
  for (const wchar_t* c = text; *c != 0; ++c) narrow.push_back(char(*c));
  return narrow;
}

// The steps of "run", in turn; the exit code of the first that failed, or 0.
int RunSteps(Instance& instance, int argc, wchar_t** argv) {
  HWND window = nullptr;
  for (int i = 2; i < argc; ++i) {
    const std::wstring step = argv[i];
    const auto next = [&]() -> std::wstring { return i + 1 < argc ? argv[++i] : L""; };
    if (step == L"--dll" || step == L"--pump" || step == L"--loading" || step == L"--stall" ||
        step == L"--stalled") {
      ++i;
    } else if (step == L"--ctrl") {
    } else if (step == L"@sleep") {
      Pump(DWORD(_wtoi(next().c_str())));
    } else if (step == L"@signal") {
      SetEvent(NamedEvent(next()));
    } else if (step == L"@wait") {
      const HANDLE event = NamedEvent(next());
      const DWORD end = GetTickCount() + 30000;
      while (WaitForSingleObject(event, 0) != WAIT_OBJECT_0) {
        if (int(GetTickCount() - end) >= 0) return 5;
        Pump(1);
      }
    } else if (step == L"@gui") {
      if (!instance.Run("HFGW_GUI")) return 4;
      testhost::StandInHost::PumpMessages();
      EnumThreadWindows(GetCurrentThreadId(), &FindSettingsWindow, reinterpret_cast<LPARAM>(&window));
      if (window == nullptr) return 6;
    } else if (step == L"@type") {
      const int id = _wtoi(next().c_str());
      const std::wstring text = next();
      if (window == nullptr || GetDlgItem(window, id) == nullptr) return 6;
      SendMessageW(GetDlgItem(window, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    } else if (step == L"@click") {
      const int id = _wtoi(next().c_str());
      if (window == nullptr || GetDlgItem(window, id) == nullptr) return 6;
      SendMessageW(GetDlgItem(window, id), BM_CLICK, 0, 0);
      testhost::StandInHost::PumpMessages();
    } else if (step == L"@unload") {
      const double start = Now();
      instance.host.CallEntryWithNull();
      instance.unloadMs = (Now() - start) * 1e3;
    } else if (step == L"@free") {
      instance.Free();
    } else if (step == L"@end") {
      return -1;
    } else if (step == L"@thread") {
      ThreadAction action{&instance, Narrow(next().c_str())};
      const HANDLE thread = CreateThread(nullptr, 0, &RunOnThread, &action, 0, nullptr);
      if (thread == nullptr) return 7;
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
      if (!action.ran) return 4;
    } else if (step == L"@block") {
      Sleep(DWORD(_wtoi(next().c_str())));
    } else if (step == L"@show") {
      const std::wstring id = next();
      if (window == nullptr || GetDlgItem(window, _wtoi(id.c_str())) == nullptr) return 6;
      wchar_t text[256] = {};
      GetWindowTextW(GetDlgItem(window, _wtoi(id.c_str())), text, 256);
      std::string line = "shown " + Narrow(id.c_str()) + " " + Narrow(text);
      instance.shown.push_back(line);
    } else {
      const double start = Now();
      if (!instance.Run(Narrow(step.c_str()).c_str())) return 4;
      const double took = (Now() - start) * 1e3;
      instance.actionsMs += took;
      if (took > instance.longestActionMs) instance.longestActionMs = took;
    }
  }
  return 0;
}

int RunActions(int argc, wchar_t** argv) {
  Instance instance(argc, argv);
  if (instance.loaded != 1) return 3;
  const int failed = RunSteps(instance, argc, argv);
  if (failed > 0) return failed;
  if (failed == 0) {
    const std::wstring pump = Argument(argc, argv, L"--pump");
    Pump(pump.empty() ? 300 : DWORD(_wtoi(pump.c_str())));
  }
  instance.Report();
  return 0;
}

int Drive(int argc, wchar_t** argv) {
  if (argc < 5) return 2;
  sharetest::RunPlan plan;
  plan.milliseconds = DWORD(_wtoi(argv[2]));
  for (const wchar_t* c = argv[3]; *c != 0; ++c) plan.writers.push_back(*c == L'x' ? sharetest::Arch::Other : sharetest::Arch::Own);
  for (const wchar_t* c = argv[4]; *c != 0; ++c) plan.starters.push_back(*c == L'x' ? sharetest::Arch::Other : sharetest::Arch::Own);
  if (argc > 5 && argv[5][0] != L'-') plan.actionPeriodMs = DWORD(_wtoi(argv[5]));
  plan.dllOwn = Argument(argc, argv, L"--dll-own");
  plan.dllOther = Argument(argc, argv, L"--dll-other");
  const sharetest::RunResult r = sharetest::RunSharedFile(plan);
  std::printf("actions %d starts %d starts_with_fallback %d start_writes %d samples %d torn %d factory %d duplicate %d "
              "longest_wait_ms %.2f final %s errors %zu\n",
              r.actions, r.starts, r.startsWithFallback, r.startWrites, r.samples, r.tornSamples, r.factorySamples,
              r.duplicateSamples, r.longestWaitMs, r.finalProblem.empty() ? "ok" : "LOST", r.errors.size());
  for (const std::string& e : r.errors) std::printf("error %s\n", e.c_str());
  if (!r.finalProblem.empty()) std::printf("%s\n", r.finalProblem.c_str());
  return 0;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 2) return 2;
  const std::wstring mode = argv[1];
  if (mode == L"start") return Start(argc, argv);
  if (mode == L"actions") return Actions(argc, argv);
  if (mode == L"run") return RunActions(argc, argv);
  if (mode == L"drive") return Drive(argc, argv);
  return 2;
}
