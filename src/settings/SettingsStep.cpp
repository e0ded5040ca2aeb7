#include "settings/SettingsStep.h"

#include <string>

#include "settings/SettingsFileLock.h"
#include "settings/SettingsText.h"

namespace {

// The file's whole text, read through a handle. Settings files are small;
// one read of it costs less than one profile call, which opens and parses
// the file each time.
bool ReadBytes(HANDLE file, std::string& bytes) {
  bytes.clear();
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  char buffer[16 * 1024];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) return false;
    if (got == 0) return true;
    bytes.append(buffer, got);
  }
}

// The file, held open for the step's reads. It shares everything with the
// profile functions and the rename, and keeps a program that wants it for
// itself from taking it between the test and the reads.
class HeldFile {
 public:
  HeldFile(const wchar_t* path, DWORD access)
      : handle_(CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)),
        error_(handle_ == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS) {}
  ~HeldFile() { Close(); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  bool open() const { return handle_ != INVALID_HANDLE_VALUE; }
  DWORD error() const { return error_; }
  HANDLE handle() const { return handle_; }
  void Close() {
    if (open()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
  DWORD error_;
};

bool IsFolder(const wchar_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Another program has the file (or it cannot be written at all for now):
// the work waits and is tried again, as for the lock.
bool IsRefusal(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

// What this instance knows of the file from the last time it met it.
struct LastMeeting {
  bool met = false;
  // The values the file held then, this instance's writes included. Before
  // the first meeting, memory's values at library load: what memory holds
  // beyond them is this instance's change.
  StoredSettings values = LibraryLoadSettings();
  // The file's text as this instance left it: while the file still holds
  // exactly that, it holds `values`, and a step need not parse it again.
  bool textKnown = false;
  std::string text;
  // Whether it then held every key as a save writes it (faces it must not
  // rewrite aside).
  bool complete = false;
  StoredKeySet unrepresentable;
};

LastMeeting& Last() {
  static LastMeeting last;
  return last;
}

bool WriteKeys(const wchar_t* path, const StoredSettings& values, const StoredKeySet& keys) {
  for (size_t i = 0; i < kStoredKeys.size(); ++i)
    if (keys[i] && !WriteStoredKey(path, values, kStoredKeys[i])) return false;
  return true;
}

// Writes the keys as one whole new file: the file's text (its encoding,
// comments and other keys; none for a file that does not exist) copied
// beside it, the keys written to the copy, the copy renamed over the file.
// Closes `held` before the rename. Returns the error, or ERROR_SUCCESS.
DWORD WriteWhole(const wchar_t* path, HeldFile& held, const std::string& text, const StoredSettings& values,
                 const StoredKeySet& keys) {
  const std::wstring copy = std::wstring(path) + L".tmp";
  HANDLE out = copy.size() < MAX_PATH ? CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                    FILE_ATTRIBUTE_NORMAL, nullptr)
                                      : INVALID_HANDLE_VALUE;
  if (out == INVALID_HANDLE_VALUE) {
    // The folder takes no new file: in place, as the profile functions do.
    held.Close();
    ForgetProfileCopy(path);
    return WriteKeys(path, values, keys) ? ERROR_SUCCESS : GetLastError();
  }
  DWORD wrote = 0;
  const bool copied = text.empty() || (WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr) &&
                                       wrote == text.size());
  DWORD error = copied ? ERROR_SUCCESS : GetLastError();
  CloseHandle(out);
  held.Close();
  if (copied) ForgetProfileCopy(copy.c_str());
  if (copied && !WriteKeys(copy.c_str(), values, keys)) error = GetLastError();
  if (error == ERROR_SUCCESS && !MoveFileExW(copy.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    error = GetLastError();
  if (error != ERROR_SUCCESS) DeleteFileW(copy.c_str());
  return error;
}

void MakeEdits(const SettingsStepRequest& request, StoredSettings& settings) {
  if (request.edits == nullptr) return;
  for (const SettingsEdit& edit : *request.edits) edit.change(settings);
}

}  // namespace

SettingsStepReport RunSettingsStep(const wchar_t* path, StoredSettings& memory, const SettingsStepRequest& request) {
  SettingsStepReport report;
  const SettingsFileLock lock(request.waitMs);
  if (!lock.held()) {
    report.end = SettingsStepEnd::Busy;
    report.error = WAIT_TIMEOUT;
    return report;
  }
  if (request.removeStaleCopy) DeleteFileW((std::wstring(path) + L".tmp").c_str());

  LastMeeting& last = Last();
  HeldFile held(path, GENERIC_READ);
  const bool missing = !held.open() && IsMissing(held.error());
  if (!held.open() && IsFolder(path)) {
    // No program holds this; it is no file, and never one to write: every
    // key reads as its default, and what memory holds beyond that stays
    // this instance's change.
    last.met = true;
    last.values = ReadSettingsFileText(path).values;
    last.textKnown = false;
    if (!request.keepChanges) memory = last.values;
    MakeEdits(request, memory);
    report.merged = true;
    return report;
  }
  if (!held.open() && !missing) {
    // Not the file's absence: nothing read from it could be trusted.
    report.end = SettingsStepEnd::Refused;
    report.error = held.error();
    return report;
  }

  // What the file holds now.
  SettingsFileText now;
  std::string text;
  const bool textRead = held.open() && ReadBytes(held.handle(), text);
  if (held.open() && !textRead) {
    report.end = SettingsStepEnd::Refused;
    report.error = GetLastError();
    return report;
  }
  if (missing) {
    now.values = memory;  // a new file is made from memory
  } else if (last.textKnown && last.complete && text == last.text) {
    now.values = last.values;
    now.canonical.set();
    now.unrepresentable = last.unrepresentable;
  } else {
    now = ReadSettingsFileText(path);
  }

  // Merge, then the caller's edits.
  StoredSettings result = now.values;
  if (request.keepChanges)
    for (const StoredKey& key : kStoredKeys)
      if (!SameStoredValue(memory, last.values, key)) CopyStoredValue(result, memory, key);
  MakeEdits(request, result);

  StoredKeySet write;
  for (size_t i = 0; i < kStoredKeys.size(); ++i) {
    const StoredKey& key = kStoredKeys[i];
    if (!SameStoredValue(memory, result, key) && SameStoredValue(now.values, result, key))
      report.takenFromFile[i] = !missing;
    const bool reform = request.complete && !now.canonical[i] && !now.unrepresentable[i];
    write[i] = missing || reform || !SameStoredValue(now.values, result, key);
  }
  memory = result;
  report.merged = true;

  const DWORD error = write.any() ? WriteWhole(path, held, text, result, write) : ERROR_SUCCESS;
  held.Close();
  last.met = true;
  if (error != ERROR_SUCCESS) {
    // What memory holds beyond the file stays this instance's change, for
    // the next step to write.
    if (!missing) last.values = now.values;
    last.textKnown = false;
    if (IsRefusal(error)) {
      report.end = SettingsStepEnd::Refused;
      report.error = error;
    }
    // Any other failure (a full disk) is silent, as a profile write's is.
    return report;
  }
  last.values = result;
  last.unrepresentable = now.unrepresentable & ~write;
  last.complete = (now.canonical | now.unrepresentable | write).all();
  if (write.any()) {
    const HeldFile after(path, GENERIC_READ);
    last.textKnown = after.open() && ReadBytes(after.handle(), last.text);
  } else {
    last.textKnown = textRead;
    last.text = std::move(text);
  }
  return report;
}

bool SettingsFileMet() { return Last().met; }

void ForgetSettingsFile() { Last() = LastMeeting{}; }
