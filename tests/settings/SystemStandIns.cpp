#include "SystemStandIns.h"

#include <atomic>
#include <cstring>

namespace {

HRESULT g_result = S_OK;
DWORD g_error = 0;
std::wstring g_path;
std::atomic<int> g_folderCalls{0};

// Ignores which folder is asked for, and fills in the path even when the chosen result is a
// failure.
HRESULT WINAPI AnswerFolderPath(HWND, int, HANDLE, DWORD, LPWSTR path) {
  ++g_folderCalls;
  // The caller's buffer holds MAX_PATH (260) units, so a 300-unit path is cut to 259 plus the
  // terminator.
  const size_t n = g_path.size() < MAX_PATH ? g_path.size() : MAX_PATH - 1;
  std::memcpy(path, g_path.data(), n * sizeof(wchar_t));
  path[n] = '\0';
  SetLastError(g_error);
  return g_result;
}

using WriteFn = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
WriteFn g_realWrite = nullptr;
std::atomic<int> g_writes{0};

BOOL WINAPI CountWrite(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  ++g_writes;
  return g_realWrite(file, data, size, written, overlapped);
}

using MessageBoxFn = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT);
MessageBoxFn g_realMessageBox = nullptr;
std::vector<MessageBoxCall> g_boxCalls;

int WINAPI RecordMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  // Recorded before the real call, which returns only when the box closes, so the entry exists
  // while the box is up. The text is copied, with null stored as empty.
  g_boxCalls.push_back(MessageBoxCall{owner, text != nullptr ? text : L"", caption != nullptr, type});
  return g_realMessageBox(owner, text, caption, type);
}

}  // namespace

FakeFolderPath::FakeFolderPath(HMODULE module, HRESULT result, DWORD lastError, const std::string& path)
    : patch_(module, "shell32.dll", "SHGetFolderPathW", reinterpret_cast<void*>(&AnswerFolderPath)) {
  g_result = result;
  g_error = lastError;
  g_path.assign(path.begin(), path.end());  // the tests' folders are plain ASCII
  g_folderCalls = 0;
}

FakeFolderPath::~FakeFolderPath() = default;

int FakeFolderPath::calls() const { return g_folderCalls; }

WriteCounter::WriteCounter(HMODULE module)
    : patch_(module, "kernel32.dll", "WriteFile", reinterpret_cast<void*>(&CountWrite)) {
  g_realWrite = reinterpret_cast<WriteFn>(patch_.original());
  g_writes = 0;
}

WriteCounter::~WriteCounter() = default;

int WriteCounter::writes() const { return g_writes; }

MessageBoxSpy::MessageBoxSpy(HMODULE module)
    : patch_(module, "user32.dll", "MessageBoxW", reinterpret_cast<void*>(&RecordMessageBox)) {
  g_realMessageBox = reinterpret_cast<MessageBoxFn>(patch_.original());
  g_boxCalls.clear();
}

MessageBoxSpy::~MessageBoxSpy() = default;

std::vector<MessageBoxCall> MessageBoxSpy::calls() const { return g_boxCalls; }
