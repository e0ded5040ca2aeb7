// Built into every program that support/RunProgram.cmake runs, and into the
// helpers that tests start. When the environment names a file in
// GLINTWORK_STARTED_MARK, this program makes it before any code of its own
// runs: the runner (or the parent, for a child process: ChildStart.h) then
// knows the program got as far as its own code, so a program that ended
// without a line, or crashed, is the program's result and not a start that
// Wine lost. Child processes do not inherit the name; a parent that wants a
// child's mark names one of its own.
//
// The mark is made from the program's first TLS callback: Windows calls the
// callbacks of the program's own image, in the order of their sections'
// names, before its C and C++ constructors and its entry point, and the
// section below comes before every other callback's (".CRT$XLA" is the
// runtime's start of the list; the runtime's own callbacks follow in
// ".CRT$XLC" and after). Code of the program's imported system DLLs runs
// earlier, but nothing of the program's own.
#include <windows.h>

namespace {

// Tells a parent that this program makes the mark (ChildMark.h looks for it
// in the program's file): a program without it cannot say that its code ran,
// so its silent end is never taken for a lost start.
extern "C" {
extern const volatile char glintworkStartMarkSignature[];
const volatile char glintworkStartMarkSignature[] = "GLINTWORK-START-MARK";
}

// Room for any path an environment variable can hold, before any allocator
// of the program's may be used.
wchar_t gMarkName[32768];
wchar_t gMarkPath[32768 + 8];

void NTAPI MakeStartMark(void*, DWORD reason, void*) {
  if (reason != DLL_PROCESS_ATTACH || glintworkStartMarkSignature[0] == 0) return;
  const DWORD length = GetEnvironmentVariableW(L"GLINTWORK_STARTED_MARK", gMarkName, 32768);
  if (length == 0 || length >= 32768) return;
  SetEnvironmentVariableW(L"GLINTWORK_STARTED_MARK", nullptr);
  // A full path of any length: "\\?\" lifts MAX_PATH, and takes backslashes
  // alone ("Z:/a/b" from the runner under Wine becomes "\\?\Z:\a\b").
  DWORD at = 0;
  const bool full = length > 2 && gMarkName[1] == L':' && (gMarkName[2] == L'\\' || gMarkName[2] == L'/');
  if (full)
    for (const wchar_t* prefix = L"\\\\?\\"; *prefix != 0; ++prefix) gMarkPath[at++] = *prefix;
  for (DWORD i = 0; i < length; ++i) gMarkPath[at++] = full && gMarkName[i] == L'/' ? L'\\' : gMarkName[i];
  gMarkPath[at] = 0;
  // The file holds this process's id.
  const HANDLE file = CreateFileW(gMarkPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  char id[16];
  int digits = 0;
  for (DWORD pid = GetCurrentProcessId(); digits == 0 || pid != 0; pid /= 10) id[digits++] = char('0' + pid % 10);
  char text[16];
  for (int i = 0; i < digits; ++i) text[i] = id[digits - 1 - i];
  DWORD written = 0;
  WriteFile(file, text, static_cast<DWORD>(digits), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

// The callback's pointer, in the first section of the list. It must be kept
// though nothing refers to it, and the program must have a TLS directory.
#if defined(_MSC_VER)
#ifdef _WIN64
#pragma comment(linker, "/INCLUDE:_tls_used")
#pragma comment(linker, "/INCLUDE:glintworkStartMarkCallback")
#else
#pragma comment(linker, "/INCLUDE:__tls_used")
#pragma comment(linker, "/INCLUDE:_glintworkStartMarkCallback")
#endif
#pragma section(".CRT$XLA0", long, read)
extern "C" __declspec(allocate(".CRT$XLA0")) const PIMAGE_TLS_CALLBACK glintworkStartMarkCallback = MakeStartMark;
#else
extern "C" {
extern const PIMAGE_TLS_CALLBACK glintworkStartMarkCallback;
__attribute__((section(".CRT$XLA0"), used)) const PIMAGE_TLS_CALLBACK glintworkStartMarkCallback = MakeStartMark;
}
#endif
