#pragma once
// Real disk faults under the settings folder of the test's prefix, made on
// the Linux side of Wine (fault-disk.sh beside this file, run through
// /bin/sh): a small tmpfs mounted over the folder (a disk that fills), the
// folder mounted over itself read-only, symbolic links. Each prefix is a
// test slot's own, so each mount is too. A mount is undone when its object
// goes, and by a watcher on the Linux side if the test process dies first.
#include <memory>
#include <string>
#include <vector>

namespace faultdisk {

// The script's answer: "ok [text]", "cannot <why>" (this machine cannot make
// the fault at all: a test skips), or "error <why>" (a test fails).
struct Answer {
  std::string line;
  bool ok() const { return line.rfind("ok", 0) == 0; }
  bool impossible() const { return line.rfind("cannot", 0) == 0; }
  std::string text() const { return line.size() > 3 ? line.substr(3) : std::string(); }
};

// The Linux path of a Windows path of the prefix; empty outside Wine.
std::string UnixPath(const std::wstring& windowsPath);

// Runs one command of the script with these arguments and waits for its answer.
Answer Run(const std::vector<std::string>& arguments);

class Mount {
 public:
  // A tmpfs of `bytes` over `folder`, or a read-only view of `folder` over
  // itself. `answer` tells how it went; the object exists only when it did.
  static std::unique_ptr<Mount> Tmpfs(const std::wstring& folder, size_t bytes, Answer& answer);
  static std::unique_ptr<Mount> ReadOnly(const std::wstring& folder, Answer& answer);
  ~Mount();
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;

  // A tmpfs made larger or smaller, its files kept.
  Answer Resize(size_t bytes) const;

 private:
  Mount(std::string unixFolder, std::wstring beat);
  static std::wstring BeatFile();
  // Has fault-disk.sh make a mount of `kind` over `folder` (`size`, when
  // given, its size in bytes), watched through a beat file of its own.
  static std::unique_ptr<Mount> Make(const std::wstring& folder, const std::string& kind, const std::string& size,
                                     Answer& answer);
  std::string unixFolder_;
  std::wstring beat_;
  void* stop_;
  void* thread_;
};

}  // namespace faultdisk
