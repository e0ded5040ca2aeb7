#pragma once
// Makes a module's C heap refuse allocations on demand: its import of
// msvcrt's malloc, which operator new and so every standard string and
// container of the plug-in end in, is patched for as long as this lives.
//
// Only a given number of allocations is refused, the next ones succeed: with
// every allocation refused, the static runtime cannot even raise bad_alloc
// (its spare pool for exceptions sits behind a lock that is set up lazily
// with malloc, so the first throw recurses until the stack overflows).
#include <windows.h>

#include <atomic>

#include "ImportPatch.h"

class FailingMalloc {
 public:
  explicit FailingMalloc(HMODULE module);
  FailingMalloc(const FailingMalloc&) = delete;
  FailingMalloc& operator=(const FailingMalloc&) = delete;

  bool active() const { return patch_.active(); }
  // The module's next `count` mallocs answer null; 0 ends a refusal not yet used.
  static void RefuseNext(int count) { toRefuse_ = count; }
  // The mallocs refused since the patch was made.
  static int refused() { return refused_; }

 private:
  static void* __cdecl Malloc(size_t bytes);

  static inline std::atomic<int> toRefuse_{0};
  static inline std::atomic<int> refused_{0};
  static inline void* real_ = nullptr;
  ImportPatch patch_;
};
