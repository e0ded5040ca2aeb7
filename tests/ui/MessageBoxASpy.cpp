#include "MessageBoxASpy.h"

namespace uitest {

namespace {

using MessageBoxAFn = int(WINAPI*)(HWND, LPCSTR, LPCSTR, UINT);
std::vector<MessageBoxCall> recorded;
MessageBoxAFn realMessageBoxA = nullptr;

int WINAPI RecordingMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  recorded.push_back({owner, text != nullptr ? text : "", caption != nullptr, type});
  return realMessageBoxA(owner, text, caption, type);
}

}  // namespace

MessageBoxASpy::MessageBoxASpy(HMODULE plugin)
    : patch_(plugin, "user32.dll", "MessageBoxA", reinterpret_cast<void*>(&RecordingMessageBoxA)) {
  recorded.clear();
  realMessageBoxA = reinterpret_cast<MessageBoxAFn>(patch_.original());
}

const std::vector<MessageBoxCall>& MessageBoxASpy::calls() const { return recorded; }

}  // namespace uitest
