// The size of this architecture's release DLL, which the archive holds byte
// for byte as built, and of the debug file that stays in the build folder.
#include <windows.h>

#include <string>

#include "BenchClock.h"

namespace {

// The folder of the running program, with a trailing backslash.
std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// Bytes in the file, or -1 when it is missing.
double FileBytes(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return static_cast<double>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

}  // namespace

int main() {
  const std::wstring dll = ProgramFolder() + GLINTWORK_DLL_FILE;
  const double dllBytes = FileBytes(dll);
  const double debugBytes = FileBytes(dll + L".debug");
  if (dllBytes < 0) return 1;
  bench::PrintFigure("release DLL, as in the archive (goal 200 x64, 240 x86)", dllBytes / 1024, "KiB");
  if (debugBytes >= 0) bench::PrintFigure("its debug file, kept in the build folder", debugBytes / 1024, "KiB");
  return 0;
}
