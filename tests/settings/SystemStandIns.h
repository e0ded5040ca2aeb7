#pragma once
// Stand-ins for system functions in one module's imports.
//
// FakeFolderPath stands in for SHGetFolderPathW: it answers with a
// chosen result, last-error code and path, so that the settings code meets a
// failing shell or a local application-data folder of any length.
#include <windows.h>

#include <string>
#include <vector>

#include "ImportPatch.h"

class FakeFolderPath {
 public:
  FakeFolderPath(HMODULE module, HRESULT result, DWORD lastError, const std::string& path);
  ~FakeFolderPath();
  bool active() const { return patch_.active(); }
  int calls() const;

 private:
  ImportPatch patch_;
};

// Counts WriteFile calls made through one module's imports (passing every
// call on), so a test can show that a save wrote nowhere, or how many times
// it wrote a file: a save writes the file's new bytes in one call.
class WriteCounter {
 public:
  explicit WriteCounter(HMODULE module);
  ~WriteCounter();
  bool active() const { return patch_.active(); }
  int writes() const;

 private:
  ImportPatch patch_;
};

// Records every MessageBoxW call made through one module's imports and passes
// it on, so the real box still shows. Wine ignores MB_TOPMOST on screen (only
// MB_SYSTEMMODAL makes a box topmost there), so the style is checked here.
struct MessageBoxCall {
  HWND owner;
  std::wstring text;
  bool captionGiven;
  UINT type;
};

class MessageBoxSpy {
 public:
  explicit MessageBoxSpy(HMODULE module);
  ~MessageBoxSpy();
  bool active() const { return patch_.active(); }
  std::vector<MessageBoxCall> calls() const;

 private:
  ImportPatch patch_;
};
