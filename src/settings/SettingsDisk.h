#pragma once
// settings.ini on the disk: the file opened as a step holds it, where it
// really is (through symbolic links), and new bytes put in its place whole.
//
// A new file is written beside the file, every byte of it checked, flushed
// to the disk, and renamed over the file in one step: a kill, a power cut or
// a full disk leaves the old file or the new one, never a part. The rename
// happens beside the link's final target, so that a linked settings.ini stays
// a link and the file it names changes. A read-only file is the user's
// choice: it is never written and never loses its attribute.
#include <windows.h>

#include <string>

// What kept a file from being read or written, as the user can act on it.
enum class FileFault {
  None,
  Held,            // another program has it open (or the disk refuses it for now)
  NoRoom,          // the disk or the user's quota is full
  ReadOnlyFile,    // the file has the read-only attribute
  ReadOnlyFolder,  // its folder takes no new file (a read-only disk or folder)
  NotAFile,        // a folder has its name
  Failed,          // any other error of the disk
};

struct FileOutcome {
  FileFault fault = FileFault::None;
  DWORD error = ERROR_SUCCESS;  // the system's code, for the user's box
  bool ok() const { return fault == FileFault::None; }
};

// The file opened for reading, sharing everything with other readers, the
// profile functions and a rename; held for a step's reads, which it keeps a
// program that wants the file for itself from taking meanwhile.
class OpenSettingsFile {
 public:
  // create: a missing file, or the missing target of a link, is made empty,
  // so that a new file is made where the link points.
  OpenSettingsFile(const wchar_t* path, bool create);
  ~OpenSettingsFile() { Close(); }
  OpenSettingsFile(const OpenSettingsFile&) = delete;
  OpenSettingsFile& operator=(const OpenSettingsFile&) = delete;

  bool open() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Why it is not open; ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND for no file.
  DWORD error() const { return error_; }
  bool missing() const { return error_ == ERROR_FILE_NOT_FOUND || error_ == ERROR_PATH_NOT_FOUND; }
  // Whether it was made here (create), and so is empty.
  bool made() const { return made_; }
  FileOutcome outcome() const;
  // Its whole text; false when a read failed.
  bool Read(std::string& bytes) const;
  // The path of the file itself: `path` unless a link on the way leads elsewhere.
  std::wstring FinalPath(const wchar_t* path) const;
  void Close();

 private:
  HANDLE handle_;
  DWORD error_;
  bool made_;
  const wchar_t* path_;
};

// Writes `bytes` to a new file beside `file` (its name and ".tmp"), checks
// that the disk took every byte, flushes it, and renames it over `file`
// (`file` already resolved through links). Nothing is written over a
// read-only file. On any failure the new file goes and `file` stays as it was.
// `attributes`: the file's, when the caller has just read them.
FileOutcome ReplaceWhole(const std::wstring& file, const std::string& bytes,
                         DWORD attributes = INVALID_FILE_ATTRIBUTES);

// The copy that a save writes beside `file`, left by a kill before its rename.
void RemoveStaleCopy(const std::wstring& file);
