// One host instance that shares settings.ini with others, for the tests of
// the shared file (SharedFile.h). It loads the real DLL into the stand-in host:
//   start [--dll PATH]                 one start-up; reports whether it read a
//                                      key as its built-in fallback
//   actions MS PERIOD [--dll PATH]     a start-up, then "Set Font to #1" to
//                                      "#4" in turn for MS milliseconds
//   run [--dll PATH] [--pump MS] ACTION...
//                                      a start-up, then these actions, then
//                                      MS milliseconds (300) of messages
//   drive MS WRITERS STARTERS [PERIOD] [--dll-own P] [--dll-other P]
//                                      a whole shared run (the figures), with
//                                      WRITERS and STARTERS as letters o
//                                      (this architecture) and x (the other)
// Each prints one line of "key value" pairs. Every wait of the DLL in
// WaitForSingleObject (its wait for the file) is timed on the way.
#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "BoxWatcher.h"
#include "ImportPatch.h"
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
using WriteA = BOOL(WINAPI*)(LPCSTR, LPCSTR, LPCSTR, LPCSTR);
using WriteW = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);
using Wait = DWORD(WINAPI*)(HANDLE, DWORD);
IntA realIntA;
IntW realIntW;
StringA realStringA;
StringW realStringW;
WriteA realWriteA;
WriteW realWriteW;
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
// All three null only drops the profile functions' parsed copy: no write.
BOOL WINAPI CountWriteA(LPCSTR s, LPCSTR k, LPCSTR v, LPCSTR f) {
  if (s != nullptr || k != nullptr || v != nullptr) ++writes;
  return realWriteA(s, k, v, f);
}
BOOL WINAPI CountWriteW(LPCWSTR s, LPCWSTR k, LPCWSTR v, LPCWSTR f) {
  if (s != nullptr || k != nullptr || v != nullptr) ++writes;
  return realWriteW(s, k, v, f);
}
DWORD WINAPI TimeWait(HANDLE h, DWORD ms) {
  const double start = Now();
  const DWORD r = realWait(h, ms);
  const double waited = (Now() - start) * 1e3;
  if (waited > longestWait) longestWait = waited;
  return r;
}

struct Watched {
  explicit Watched(HMODULE m)
      : intA(m, "kernel32.dll", "GetPrivateProfileIntA", reinterpret_cast<void*>(&CountIntA)),
        intW(m, "kernel32.dll", "GetPrivateProfileIntW", reinterpret_cast<void*>(&CountIntW)),
        stringA(m, "kernel32.dll", "GetPrivateProfileStringA", reinterpret_cast<void*>(&CountStringA)),
        stringW(m, "kernel32.dll", "GetPrivateProfileStringW", reinterpret_cast<void*>(&CountStringW)),
        writeA(m, "kernel32.dll", "WritePrivateProfileStringA", reinterpret_cast<void*>(&CountWriteA)),
        writeW(m, "kernel32.dll", "WritePrivateProfileStringW", reinterpret_cast<void*>(&CountWriteW)),
        wait(m, "kernel32.dll", "WaitForSingleObject", reinterpret_cast<void*>(&TimeWait)) {
    realIntA = reinterpret_cast<IntA>(intA.original());
    realIntW = reinterpret_cast<IntW>(intW.original());
    realStringA = reinterpret_cast<StringA>(stringA.original());
    realStringW = reinterpret_cast<StringW>(stringW.original());
    realWriteA = reinterpret_cast<WriteA>(writeA.original());
    realWriteW = reinterpret_cast<WriteW>(writeW.original());
    realWait = reinterpret_cast<Wait>(wait.original());
  }
  ImportPatch intA, intW, stringA, stringW, writeA, writeW, wait;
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

// A start-up of the DLL with its file calls watched; boxes are answered and
// reported.
struct Instance {
  explicit Instance(const std::wstring& dll) {
    module = LoadLibraryW(dll.c_str());
    if (module == nullptr) return;
    watched = new Watched(module);
    const double start = Now();
    loaded = host.Load(dll);
    entryMs = (Now() - start) * 1e3;
    startFallbacks = fallbacks;
    startWrites = writes;
  }
  bool Run(const char* identifier) {
    const int id = host.CommandIdOf(identifier);
    return id != 0 && host.RunCommand(id);
  }
  void Report(const char* extra = "") {
    std::printf("fallbacks %d writes %d entry_ms %.2f longest_wait_ms %.2f boxes %zu%s\n", startFallbacks, startWrites,
                entryMs, longestWait, boxes.Seen().size(), extra);
    for (const testsupport::SeenBox& box : boxes.Seen()) {
      std::printf("box");
      for (const wchar_t c : box.text) std::printf(" %04x", unsigned(c));
      std::printf("\n");
    }
    std::fflush(stdout);
  }
  testsupport::BoxWatcher boxes;
  testhost::StandInHost host;
  HMODULE module = nullptr;
  Watched* watched = nullptr;
  int loaded = 0;
  double entryMs = 0;
  int startFallbacks = 0;
  int startWrites = 0;
};

int Start(int argc, wchar_t** argv) {
  Instance instance(DllPath(argc, argv));
  if (instance.loaded != 1) return 3;
  instance.Report();
  return 0;
}

int Actions(int argc, wchar_t** argv) {
  if (argc < 4) return 2;
  const DWORD ms = DWORD(_wtoi(argv[2]));
  const DWORD period = DWORD(_wtoi(argv[3]));
  Instance instance(DllPath(argc, argv));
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

int RunActions(int argc, wchar_t** argv) {
  Instance instance(DllPath(argc, argv));
  if (instance.loaded != 1) return 3;
  const std::wstring pump = Argument(argc, argv, L"--pump");
  for (int i = 2; i < argc; ++i) {
    if (std::wcscmp(argv[i], L"--dll") == 0 || std::wcscmp(argv[i], L"--pump") == 0) {
      ++i;
      continue;
    }
    std::string identifier;
    for (const wchar_t* c = argv[i]; *c != 0; ++c) identifier.push_back(char(*c));
    if (!instance.Run(identifier.c_str())) return 4;
  }
  Pump(pump.empty() ? 300 : DWORD(_wtoi(pump.c_str())));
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
