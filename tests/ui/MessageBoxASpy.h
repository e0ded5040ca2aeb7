#pragma once
// The plug-in's calls of MessageBoxA, recorded on their way to user32 through
// its import (ImportPatch): Wine does not make a box topmost, so the style is
// read from the call. The real box still shows. One spy at a time.
#include <windows.h>

#include <string>
#include <vector>

#include "ImportPatch.h"

namespace uitest {

struct MessageBoxCall {
  HWND owner;
  std::string text;
  bool captionGiven;
  UINT type;
};

class MessageBoxASpy {
 public:
  // Starts with no calls recorded.
  explicit MessageBoxASpy(HMODULE plugin);
  bool active() const { return patch_.active(); }
  const std::vector<MessageBoxCall>& calls() const;

 private:
  ImportPatch patch_;
};

}  // namespace uitest
