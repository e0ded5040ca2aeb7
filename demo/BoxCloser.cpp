#include "BoxCloser.h"

#include <algorithm>

#include "DemoSupport.h"

namespace demo {
namespace {

// A message box is a small dialog-class window whose text is the static
// 0xFFFF; dialogs made from templates use that id for every unnamed label, so
// the number of controls tells a message box (icon, text, a few buttons) apart.
constexpr int kMessageTextId = 0xFFFF;
constexpr int kMostControlsOfABox = 8;

BOOL CALLBACK CountChild(HWND, LPARAM lParam) {
  ++*reinterpret_cast<int*>(lParam);
  return TRUE;
}

bool IsMessageBox(HWND window) {
  if (GetDlgItem(window, kMessageTextId) == nullptr) return false;
  int children = 0;
  EnumChildWindows(window, CountChild, reinterpret_cast<LPARAM>(&children));
  return children <= kMostControlsOfABox;
}

struct BoxSearch {
  DWORD process;
  std::vector<HWND> boxes;
};

BOOL CALLBACK CollectBox(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<BoxSearch*>(lParam);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  wchar_t cls[16] = {};
  GetClassNameW(window, cls, 16);
  if (pid == search->process && IsWindowVisible(window) && lstrcmpW(cls, L"#32770") == 0 &&
      IsMessageBox(window))
    search->boxes.push_back(window);
  return TRUE;
}

std::wstring TextOf(HWND window) {
  wchar_t buffer[1024] = {};
  GetWindowTextW(window, buffer, 1024);
  return buffer;
}

}  // namespace

BoxCloser::BoxCloser() : thread_([this] { Run(); }) {}

BoxCloser::~BoxCloser() {
  stop_ = true;
  thread_.join();
}

std::vector<std::string> BoxCloser::Closed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

void BoxCloser::Run() {
  std::vector<HWND> answered;
  while (!stop_) {
    BoxSearch search{GetCurrentProcessId(), {}};
    EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&search));
    for (HWND box : search.boxes) {
      if (std::find(answered.begin(), answered.end(), box) != answered.end()) continue;
      answered.push_back(box);
      const std::string said = Narrow(TextOf(box)) + ": " + Narrow(TextOf(GetDlgItem(box, kMessageTextId)));
      {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_.push_back(said);
      }
      const int button = GetDlgItem(box, IDOK) != nullptr ? IDOK : IDCANCEL;
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    }
    Sleep(20);
  }
}

}  // namespace demo
