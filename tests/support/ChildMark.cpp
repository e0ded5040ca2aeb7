#include "ChildMark.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <utility>

namespace testsupport {
namespace {

constexpr wchar_t kMarkVariable[] = L"GLINTWORK_STARTED_MARK";

bool NamesVariable(const std::wstring& entry, const std::wstring& name) {
  if (entry.size() <= name.size() || entry[name.size()] != L'=') return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (std::towupper(entry[i]) != std::towupper(name[i])) return false;
  return true;
}

}  // namespace

std::vector<wchar_t> EnvironmentBlock(std::vector<std::wstring> entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(a.c_str(), b.c_str()) < 0;
  });
  std::vector<wchar_t> block;
  for (const std::wstring& entry : entries) {
    block.insert(block.end(), entry.begin(), entry.end());
    block.push_back(L'\0');
  }
  block.push_back(L'\0');
  return block;
}

ChildMark::ChildMark() {
  wchar_t folder[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, folder);
  static LONG made = 0;
  path_ = std::wstring(folder, length > 0 && length < MAX_PATH ? length : 0) + L"glintwork-child-" +
          std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(InterlockedIncrement(&made)) + L".started";
}

ChildMark::~ChildMark() { Clear(); }

std::vector<wchar_t> ChildMark::Environment(const wchar_t* environment) const {
  std::vector<std::wstring> entries;
  wchar_t* own = environment == nullptr ? GetEnvironmentStringsW() : nullptr;
  const wchar_t* block = environment != nullptr ? environment : own;
  for (const wchar_t* entry = block; entry != nullptr && *entry != L'\0'; entry += wcslen(entry) + 1)
    if (!NamesVariable(entry, kMarkVariable)) entries.emplace_back(entry);
  if (own != nullptr) FreeEnvironmentStringsW(own);
  entries.push_back(std::wstring(kMarkVariable) + L"=" + path_);
  return EnvironmentBlock(std::move(entries));
}

void ChildMark::Clear() const { DeleteFileW(path_.c_str()); }

bool ChildMark::Made() const { return GetFileAttributesW(path_.c_str()) != INVALID_FILE_ATTRIBUTES; }

namespace {

// Whether the program's file holds StartMark.cpp's signature. It is kept
// here with each character one more than its own, so that no program holds
// it for having this code.
bool MakesMarks(const std::wstring& program) {
  std::string signature = "HMJOUXPSL.TUBSU.NBSL";
  for (char& c : signature) c = char(c - 1);
  const HANDLE file = CreateFileW(program.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string window;
  char buffer[1 << 16];
  DWORD got = 0;
  bool found = false;
  while (!found && ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    // What is kept of the last read, so that a signature cut in two is found.
    window.append(buffer, got);
    found = window.find(signature) != std::string::npos;
    window.erase(0, window.size() > signature.size() ? window.size() - signature.size() : 0);
  }
  CloseHandle(file);
  return found;
}

}  // namespace

bool ChildMark::Lost(const std::wstring& program, DWORD exitCode, const std::string& output) const {
  return exitCode == 0 && output.empty() && !Made() && MakesMarks(program);
}

std::wstring ChildMark::ProgramOf(const std::wstring& commandLine) {
  size_t at = 0;
  while (at < commandLine.size() && (commandLine[at] == L' ' || commandLine[at] == L'\t')) ++at;
  if (at < commandLine.size() && commandLine[at] == L'"') {
    const size_t end = commandLine.find(L'"', at + 1);
    return commandLine.substr(at + 1, end == std::wstring::npos ? std::wstring::npos : end - at - 1);
  }
  const size_t end = commandLine.find_first_of(L" \t", at);
  return commandLine.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
}

}  // namespace testsupport
