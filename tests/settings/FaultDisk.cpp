/*
 * Makes disk faults by starting a shell script as a Linux program from inside Wine and polling a
 * file for its answer. Run puts the answer file's Linux path ahead of the caller's arguments, and
 * Mount sends its commands through Run to make, resize and undo a mount. While a Mount lives, a
 * thread of its own keeps rewriting a beat file. Outside Wine the path helpers return empty text,
 * which becomes a "cannot" answer rather than an error.
 */
#include "FaultDisk.h"

#include <windows.h>

#include "SettingsFiles.h"

namespace faultdisk {

namespace {

using UnixName = char*(CDECL*)(LPCWSTR);
using DosName = WCHAR*(CDECL*)(LPCSTR);

// Looked up at run time because only Wine's kernel32 exports it; elsewhere this is null and the
// caller has to check.
UnixName UnixNameFunction() {
  return reinterpret_cast<UnixName>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
}

std::wstring DosPath(const std::string& unixPath) {
  const auto dosName =
      reinterpret_cast<DosName>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name"));
  if (dosName == nullptr) return L"";
  WCHAR* dos = dosName(unixPath.c_str());
  if (dos == nullptr) return L"";
  std::wstring path = dos;
  // Wine allocates the returned string on the process heap, so it is freed there, once copied.
  HeapFree(GetProcessHeap(), 0, dos);
  return path;
}

// Widens char by char without a code page, so the text comes through unchanged only if it is
// ASCII.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Every argument in double quotes, which Wine takes apart as Windows does
// before it starts a Linux program.
std::wstring CommandLine(const std::vector<std::string>& arguments) {
  std::wstring line = L"sh \"" + Wide(GLINTWORK_FAULT_DISK_SCRIPT) + L"\"";
  for (const std::string& argument : arguments) line += L" \"" + Wide(argument) + L"\"";
  return line;
}

std::wstring TempFolder() {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  return folder;
}

DWORD WINAPI Beat(void* argument) {
  // The thread owns this pair and deletes it at its end, so it never reaches into the Mount.
  auto* mount = static_cast<std::pair<HANDLE, std::wstring>*>(argument);
  do {
    // A new time stamp a second, for the Linux side's watcher.
    testsupport::WriteFile(mount->second, "beat");
  } while (WaitForSingleObject(mount->first, 1000) == WAIT_TIMEOUT);
  delete mount;
  return 0;
}

}  // namespace

std::string UnixPath(const std::wstring& windowsPath) {
  const UnixName unixName = UnixNameFunction();
  if (unixName == nullptr) return "";
  char* name = unixName(windowsPath.c_str());
  if (name == nullptr) return "";
  std::string path = name;
  HeapFree(GetProcessHeap(), 0, name);
  return path;
}

Answer Run(const std::vector<std::string>& arguments) {
  const std::wstring shell = DosPath("/bin/sh");
  if (shell.empty()) return Answer{"cannot run Linux programs: not under Wine"};
  static int runs = 0;
  const std::wstring result = TempFolder() + L"glintwork-fault-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++runs) + L".answer";
  // A file left under this name by an earlier process with the same id would be taken for the
  // answer.
  DeleteFileW(result.c_str());
  std::vector<std::string> all{UnixPath(result)};
  all.insert(all.end(), arguments.begin(), arguments.end());
  // CreateProcessW may write into its command line, hence a modifiable string and not a literal.
  std::wstring line = CommandLine(all);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(shell.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return Answer{"error /bin/sh did not start: " + std::to_string(GetLastError())};
  // For a Linux program Wine leaves the process information unset: its
  // "handles" are none of ours to close, and nothing tells when it ends but
  // its answer file.

  for (int waited = 0; waited < 20000; waited += 20) {
    if (GetFileAttributesW(result.c_str()) != INVALID_FILE_ATTRIBUTES) {
      std::string answer = testsupport::ReadFile(result);
      DeleteFileW(result.c_str());
      while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
      return Answer{answer};
    }
    // 1000 rounds of 20 ms make up the 20 s; time spent outside Sleep is not counted.
    Sleep(20);
  }
  return Answer{"error no answer from fault-disk.sh in 20 s"};
}

std::wstring Mount::BeatFile() {
  return TempFolder() + L"glintwork-fault-beat-" + std::to_wstring(GetCurrentProcessId());
}

Mount::Mount(std::string unixFolder, std::wstring beat) : unixFolder_(std::move(unixFolder)), beat_(std::move(beat)) {
  stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  thread_ = CreateThread(nullptr, 0, &Beat, new std::pair<HANDLE, std::wstring>(stop_, beat_), 0, nullptr);
}

Mount::~Mount() {
  // Unmounts while the beat still runs, then stops the thread. The beat file is deleted last,
  // since a further beat would create it again.
  Run({"unmount", unixFolder_});
  SetEvent(stop_);
  WaitForSingleObject(thread_, 5000);
  CloseHandle(thread_);
  CloseHandle(stop_);
  DeleteFileW(beat_.c_str());
}

std::unique_ptr<Mount> Mount::Make(const std::wstring& folder, const std::string& kind, const std::string& size,
                                   Answer& answer) {
  const std::wstring beat = BeatFile();
  testsupport::WriteFile(beat, "beat");
  const std::string unixFolder = UnixPath(folder);
  if (unixFolder.empty()) {
    answer = Answer{"cannot mount: not under Wine"};
    return nullptr;
  }
  // The beat path always comes last: kind, folder, size, beat for a tmpfs of 4096 bytes, but kind,
  // folder, beat for a read-only mount.
  std::vector<std::string> arguments{kind, unixFolder};
  if (!size.empty()) arguments.push_back(size);
  arguments.push_back(UnixPath(beat));
  answer = Run(arguments);
  // No object on failure, so no thread starts and no destructor asks for an unmount.
  if (!answer.ok()) return nullptr;
  return std::unique_ptr<Mount>(new Mount(unixFolder, beat));
}

std::unique_ptr<Mount> Mount::Tmpfs(const std::wstring& folder, size_t bytes, Answer& answer) {
  return Make(folder, "tmpfs", std::to_string(bytes), answer);
}

std::unique_ptr<Mount> Mount::ReadOnly(const std::wstring& folder, Answer& answer) {
  return Make(folder, "readonly", "", answer);
}

Answer Mount::Resize(size_t bytes) const { return Run({"resize", unixFolder_, std::to_string(bytes)}); }

}  // namespace faultdisk
