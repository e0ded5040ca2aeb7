#include "settings/SettingsDisk.h"

#include <cwchar>
#include <vector>

namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which older headers lack.
constexpr DWORD kDiskQuotaExceeded = 1295;

FileFault FaultOf(DWORD error) {
  switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_ACCESS_DENIED:
    case ERROR_USER_MAPPED_FILE:
      return FileFault::Held;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_NOT_ENOUGH_QUOTA:
    case kDiskQuotaExceeded:
      return FileFault::NoRoom;
    case ERROR_WRITE_PROTECT:
      return FileFault::ReadOnlyFolder;
    default:
      return FileFault::Failed;
  }
}

bool StartsWith(const std::wstring& text, const wchar_t* start) { return text.compare(0, std::wcslen(start), start) == 0; }

// A path of any length, for the wide file functions: past MAX_PATH they take
// it only in the "\\?\" form.
std::wstring AnyLength(const std::wstring& path) {
  if (path.size() < MAX_PATH || StartsWith(path, L"\\\\?\\")) return path;
  if (StartsWith(path, L"\\\\")) return L"\\\\?\\UNC\\" + path.substr(2);
  return L"\\\\?\\" + path;
}

// A final path as the system gives it ("\\?\C:\...", "\\?\UNC\server\..."),
// in the plain form where that fits.
std::wstring PlainForm(const std::wstring& path) {
  std::wstring plain = path;
  if (StartsWith(path, L"\\\\?\\UNC\\"))
    plain = L"\\\\" + path.substr(8);
  else if (StartsWith(path, L"\\\\?\\"))
    plain = path.substr(4);
  return plain.size() < MAX_PATH ? plain : path;
}

bool IsFolder(const wchar_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool WriteAll(HANDLE file, const std::string& bytes, DWORD& error) {
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t left = bytes.size() - done;
    const DWORD chunk = static_cast<DWORD>(left < (1u << 20) ? left : (1u << 20));
    DWORD wrote = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr)) {
      error = GetLastError();
      return false;
    }
    // A write that took nothing, and said nothing: the disk has no room.
    if (wrote == 0) {
      error = ERROR_DISK_FULL;
      return false;
    }
    done += wrote;
  }
  return true;
}

std::wstring CopyBeside(const std::wstring& file) { return AnyLength(file + L".tmp"); }

}  // namespace

OpenSettingsFile::OpenSettingsFile(const wchar_t* path, bool create)
    : handle_(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)),
      error_(handle_ == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS),
      made_(create && handle_ != INVALID_HANDLE_VALUE && GetLastError() != ERROR_ALREADY_EXISTS),
      path_(path) {}

FileOutcome OpenSettingsFile::outcome() const {
  if (open()) return FileOutcome{};
  if (IsFolder(path_)) return FileOutcome{FileFault::NotAFile, error_};
  // Denied a file that is not there: the folder takes no new file.
  if (error_ == ERROR_ACCESS_DENIED && GetFileAttributesW(path_) == INVALID_FILE_ATTRIBUTES)
    return FileOutcome{FileFault::ReadOnlyFolder, error_};
  return FileOutcome{FaultOf(error_), error_};
}

bool OpenSettingsFile::Read(std::string& bytes) const {
  bytes.clear();
  if (SetFilePointer(handle_, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  char buffer[16 * 1024];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(handle_, buffer, sizeof buffer, &got, nullptr)) return false;
    if (got == 0) return true;
    bytes.append(buffer, got);
  }
}

std::wstring OpenSettingsFile::FinalPath(const wchar_t* path) const {
  std::vector<wchar_t> final(MAX_PATH + 8);
  DWORD length = GetFinalPathNameByHandleW(handle_, final.data(), static_cast<DWORD>(final.size()), 0);
  if (length >= final.size()) {
    final.resize(length + 1);
    length = GetFinalPathNameByHandleW(handle_, final.data(), static_cast<DWORD>(final.size()), 0);
  }
  if (length == 0 || length >= final.size()) return path;
  const std::wstring resolved = PlainForm(std::wstring(final.data(), length));
  // The system spells the file's own path in the case the disk holds.
  return _wcsicmp(resolved.c_str(), path) == 0 ? std::wstring(path) : resolved;
}

void OpenSettingsFile::Close() {
  if (open()) CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

FileOutcome ReplaceWhole(const std::wstring& file, const std::string& bytes, DWORD attributes) {
  const std::wstring target = AnyLength(file);
  if (attributes == INVALID_FILE_ATTRIBUTES) attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileOutcome{FileFault::NotAFile, ERROR_ACCESS_DENIED};
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return FileOutcome{FileFault::ReadOnlyFile, ERROR_ACCESS_DENIED};
  }
  const std::wstring copy = CopyBeside(file);
  const HANDLE out = CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return FileOutcome{error == ERROR_ACCESS_DENIED ? FileFault::ReadOnlyFolder : FaultOf(error), error};
  }
  DWORD error = ERROR_SUCCESS;
  // The rename makes the new name durable (MOVEFILE_WRITE_THROUGH), not the
  // data under it: flushed first, or a power cut can leave the new name on
  // an empty or cut file.
  bool whole = WriteAll(out, bytes, error);
  if (whole && !FlushFileBuffers(out)) {
    error = GetLastError();
    whole = false;
  }
  CloseHandle(out);
  if (whole && !MoveFileExW(copy.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
    whole = false;
  }
  if (whole) return FileOutcome{};
  DeleteFileW(copy.c_str());
  return FileOutcome{FaultOf(error), error};
}

void RemoveStaleCopy(const std::wstring& file) { DeleteFileW(CopyBeside(file).c_str()); }
