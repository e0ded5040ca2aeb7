#pragma once
// The threads enlisted in a transaction: held still while code is rewritten,
// and moved out of the bytes that change under them.
#include <windows.h>

#include <cstdint>
#include <vector>

namespace detour {

class EnlistedThreads {
 public:
  EnlistedThreads() = default;
  EnlistedThreads(const EnlistedThreads&) = delete;
  EnlistedThreads& operator=(const EnlistedThreads&) = delete;
  ~EnlistedThreads() { Clear(); }

  // Records a thread by a handle of its own. The calling thread, by any
  // handle, is not recorded: it is the one doing the rewriting.
  LONG Add(HANDLE thread);

  // Suspends every recorded thread and waits until each has stopped. From here
  // to ResumeAll nothing may allocate or take a lock a stopped thread may hold.
  void SuspendAll();

  // For each stopped thread, moves its instruction pointer to map(ip). Only a
  // thread that moves is written to, with the context read when it stopped.
  template <typename Map>
  void MoveInstructionPointers(Map&& map) {
    for (Entry& entry : entries_) {
      if (!entry.stopped) continue;
      const uintptr_t ip = InstructionPointer(entry.context);
      const uintptr_t moved = map(ip);
      if (moved == ip) continue;
      SetInstructionPointer(entry.context, moved);
      SetThreadContext(entry.handle, &entry.context);
    }
  }

  void ResumeAll();

  // Closes the recorded handles.
  void Clear();

 private:
  struct Entry {
    HANDLE handle = nullptr;
    DWORD id = 0;
    bool suspended = false;
    bool stopped = false;  // suspended, and its context read: it has stopped
    CONTEXT context{};     // its control registers where it stopped
  };

  static uintptr_t InstructionPointer(const CONTEXT& context);
  static void SetInstructionPointer(CONTEXT& context, uintptr_t ip);

  std::vector<Entry> entries_;
};

}  // namespace detour
