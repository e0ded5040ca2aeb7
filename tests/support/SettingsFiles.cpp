/*
 * Finds, reads, writes and deletes the settings file on the real disk, with paths built from the
 * shell's local application-data folder. RemoveSettings crosses from the ANSI paths to the UTF-16
 * ones through WideText. A failed read gives empty text, and a failed write or removal returns
 * silently.
 */
#include "SettingsFiles.h"

#include <windows.h>
#include <shlobj.h>

#include <fstream>
#include <sstream>

namespace testsupport {

std::string LocalAppData() {
  char path[MAX_PATH];
  if (SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return "";
  return path;
}

std::string HarrowfenFolder() { return LocalAppData() + "\\Harrowfen"; }
std::string GlintworkFolder() { return HarrowfenFolder() + "\\Glintwork"; }
std::string SettingsFile() { return GlintworkFolder() + "\\settings.ini"; }

std::wstring LocalAppDataW() {
  wchar_t path[MAX_PATH];
  if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return L"";
  return path;
}

std::wstring SettingsFileW() { return LocalAppDataW() + L"\\Harrowfen\\Glintwork\\settings.ini"; }

std::wstring WideText(const std::string& ansi) {
  // MultiByteToWideChar fails on a length of zero, so empty text returns early. The first call
  // only counts units; as the length is passed explicitly, no terminator is counted.
  if (ansi.empty()) return L"";
  const int units = MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), nullptr, 0);
  std::wstring wide(size_t(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), wide.data(), units);
  return wide;
}

void RemoveSettings() { RemoveTree(WideText(HarrowfenFolder())); }

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::string ReadFile(const std::wstring& path) {
  std::string text;
  // Sharing read, write and delete lets this open a file that another handle still has open for
  // writing.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return text;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(file);
  return text;
}

void WriteFile(const std::wstring& path, const std::string& content) {
  // Share mode 0 makes the open fail while another handle is reading or writing the file, which
  // then keeps its content.
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(file, content.data(), DWORD(content.size()), &written, nullptr);
  CloseHandle(file);
}

void RemoveTree(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    // DeleteFileW refuses a read-only file, so that attribute is cleared first.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
    return;
  }
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      // Following . or .. would recurse into the same folder or its parent without end.
      if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
    } while (FindNextFileW(find, &data));
    // An open search handle can keep the folder from going away, so it is closed before the
    // removal, which also needs the folder empty.
    FindClose(find);
  }
  RemoveDirectoryW(path.c_str());
}

}  // namespace testsupport
