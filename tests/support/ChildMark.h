#pragma once
// Whether a child process got as far as its own code. Wine now and then
// loses a new process after CreateProcessW has returned: the child then ends
// with exit code 0 (a 64-bit one) having run nothing, as a start that Wine
// lost before it began does. Such a child is started again; one that ran its
// own code and then ended silently is the child's result. The child tells by
// making a file that its parent names (StartMark.cpp, built into every test
// program and helper), in its first TLS callback. A child whose program has
// no StartMark.cpp cannot tell, and is never started again.
#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

// An environment block (CREATE_UNICODE_ENVIRONMENT) of these entries
// ("NAME=value"), in the system's order: by name, without regard to case,
// the drive entries ("=C:=...") first.
std::vector<wchar_t> EnvironmentBlock(std::vector<std::wstring> entries);

class ChildMark {
 public:
  ChildMark();  // a name of its own, no file yet
  ~ChildMark();
  ChildMark(const ChildMark&) = delete;
  ChildMark& operator=(const ChildMark&) = delete;

  // An environment block (CREATE_UNICODE_ENVIRONMENT) for the child: the
  // given one (a Unicode block), or this process's when null, naming the mark.
  std::vector<wchar_t> Environment(const wchar_t* environment = nullptr) const;

  // Before each start: no mark yet.
  void Clear() const;
  bool Made() const;

  // Whether a child of this program file that ended this way is a start
  // that Wine lost: exit code 0, nothing written, and no mark from a program
  // that makes one.
  bool Lost(const std::wstring& program, DWORD exitCode, const std::string& output) const;

  // The program of a command line (its first word, quoted or not).
  static std::wstring ProgramOf(const std::wstring& commandLine);

 private:
  std::wstring path_;
};

}  // namespace testsupport
