#include "BoxWatcher.h"

#include <algorithm>

namespace testsupport {
namespace {

std::wstring WindowText(HWND w) {
  wchar_t buffer[4096];
  int n = GetWindowTextW(w, buffer, 4096);
  return std::wstring(buffer, n > 0 ? n : 0);
}

struct FindContext {
  DWORD process;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectDialog(HWND w, LPARAM lp) {
  auto* ctx = reinterpret_cast<FindContext*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid != ctx->process || !IsWindowVisible(w)) return TRUE;
  wchar_t cls[64];
  if (GetClassNameW(w, cls, 64) && std::wstring(cls) == L"#32770") ctx->found.push_back(w);
  return TRUE;
}

// Waits up to ms, meanwhile answering messages that other threads send to
// this thread's windows (the watcher reads dialog texts that way).
void ServeSentMessages(DWORD ms) {
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_SENDMESSAGE);
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

}  // namespace

std::wstring MessageBoxText(HWND box) {
  HWND text = GetDlgItem(box, 0xFFFF);
  return text != nullptr ? WindowText(text) : std::wstring();
}

BoxWatcher::BoxWatcher() : BoxWatcher([](const SeenBox& b) {
  Press(b.window, GetDlgItem(b.window, IDOK) != nullptr ? IDOK : IDCANCEL);
  return true;
}) {}

BoxWatcher::BoxWatcher(Responder responder) : responder_(std::move(responder)), thread_([this] { Run(); }) {}

BoxWatcher::~BoxWatcher() {
  stop_ = true;
  // Reading a dialog's texts sends messages to the thread that owns it; when
  // that is this thread, serve them until the watcher ends, or the join waits
  // forever.
  while (!finished_) ServeSentMessages(5);
  thread_.join();
}

void BoxWatcher::Press(HWND dialog, int buttonId) {
  HWND button = GetDlgItem(dialog, buttonId);
  if (button != nullptr)
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  else
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED), 0);
}

void BoxWatcher::Run() {
  std::vector<HWND> handled;
  while (!stop_) {
    FindContext ctx{GetCurrentProcessId(), {}};
    EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&ctx));
    for (HWND w : ctx.found) {
      if (std::find(handled.begin(), handled.end(), w) != handled.end()) continue;
      SeenBox box;
      box.window = w;
      box.caption = WindowText(w);
      box.text = MessageBoxText(w);
      box.owner = GetWindow(w, GW_OWNER);
      box.style = GetWindowLongW(w, GWL_STYLE);
      box.exStyle = GetWindowLongW(w, GWL_EXSTYLE);
      // Windows gives a message box's icon id 0x14, Wine gives it 0x440.
      HWND icon = GetDlgItem(w, 0x14);
      if (icon == nullptr) icon = GetDlgItem(w, 0x440);
      if (icon != nullptr) box.icon = reinterpret_cast<HICON>(SendMessageW(icon, STM_GETICON, 0, 0));
      if (!responder_(box)) continue;  // look again later
      handled.push_back(w);
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.push_back(box);
    }
    Sleep(15);
  }
  finished_ = true;
}

std::vector<SeenBox> BoxWatcher::Seen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

bool BoxWatcher::WaitFor(size_t n, DWORD timeoutMs) const {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < timeoutMs) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (seen_.size() >= n) return true;
    }
    ServeSentMessages(10);
  }
  return false;
}

}  // namespace testsupport
