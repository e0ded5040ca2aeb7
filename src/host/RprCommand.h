#pragma once
// One host action: its operation, the heap block passed to it, and the
// description and undo flags that registration gives it.
#include <cstdint>
#include <string>

using ActionFunction = void (*)(int value, void* context);

class RprCommand {
 public:
  RprCommand() = default;
  RprCommand(const RprCommand&) = delete;
  RprCommand& operator=(const RprCommand&) = delete;

  // Releases context (C heap).
  virtual ~RprCommand();
  // Calls function with value and context; does nothing without a function.
  virtual void run(int value);

  // Runs the action inside the host's undo handling and shows an error that
  // the action raises. Nothing escapes from it.
  void execute();

  ActionFunction function = nullptr;
  void* context = nullptr;   // C heap, owned; may be null
  std::string description;   // a copy of the description given at registration
  int32_t undoFlags = 0;     // 0 none, 4 undo point after the run, else an undo block
};
