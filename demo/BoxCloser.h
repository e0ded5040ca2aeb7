#pragma once
// Headless runs have nobody to answer a message box: this helper thread finds
// the boxes of this process, remembers what they said and presses OK.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace demo {

class BoxCloser {
 public:
  BoxCloser();
  ~BoxCloser();
  BoxCloser(const BoxCloser&) = delete;
  BoxCloser& operator=(const BoxCloser&) = delete;

  // "caption: text" of every box closed so far.
  std::vector<std::string> Closed();

 private:
  void Run();

  std::mutex mutex_;
  std::vector<std::string> closed_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace demo
