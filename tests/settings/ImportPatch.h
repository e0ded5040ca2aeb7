#pragma once
// Points one entry of a module's import table at a replacement for as long as
// the patch lives, so that a test can stand in for a system function (a
// failing SHGetFolderPathW, a counting WritePrivateProfileStringW) in exactly
// the code it loads, the real DLL included, without touching the function.
#include <windows.h>

class ImportPatch {
 public:
  // module: whose imports; dll: e.g. "shell32.dll"; function: imported by name.
  ImportPatch(HMODULE module, const char* dll, const char* function, void* replacement);
  ~ImportPatch();
  ImportPatch(const ImportPatch&) = delete;
  ImportPatch& operator=(const ImportPatch&) = delete;

  bool active() const { return slot_ != nullptr; }
  void* original() const { return original_; }

 private:
  void** slot_ = nullptr;
  void* original_ = nullptr;
};
