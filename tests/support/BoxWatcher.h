#pragma once
// Watches the screen from a helper thread for dialog-class windows (message
// boxes, the font chooser) of this process, records what each shows and
// answers it, so that a test can see a modal box that blocks its own thread.
#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct SeenBox {
  HWND window = nullptr;
  std::wstring caption;
  std::wstring text;       // the message text of a message box (static id 0xFFFF)
  HWND owner = nullptr;
  LONG style = 0;
  LONG exStyle = 0;
  HICON icon = nullptr;    // the message box's icon, comparable with LoadIcon(nullptr, IDI_*)

  bool topmost() const { return (exStyle & WS_EX_TOPMOST) != 0; }
  bool errorIcon() const { return icon != nullptr && icon == LoadIcon(nullptr, IDI_HAND); }
};

class BoxWatcher {
 public:
  // What to do with a box once seen: by default press its first button
  // (OK for a message box). Return false to leave the box alone.
  using Responder = std::function<bool(const SeenBox&)>;

  BoxWatcher();
  explicit BoxWatcher(Responder responder);
  ~BoxWatcher();  // stops watching; boxes still open stay open
  BoxWatcher(const BoxWatcher&) = delete;
  BoxWatcher& operator=(const BoxWatcher&) = delete;

  std::vector<SeenBox> Seen() const;
  // Waits up to timeoutMs for at least n boxes; returns whether they came.
  bool WaitFor(size_t n, DWORD timeoutMs = 10000) const;

  // Presses a button of a dialog by id, as a click would.
  static void Press(HWND dialog, int buttonId);

 private:
  void Run();

  Responder responder_;
  mutable std::mutex mutex_;
  std::vector<SeenBox> seen_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

// Reads the static text of a message box.
std::wstring MessageBoxText(HWND box);

}  // namespace testsupport
