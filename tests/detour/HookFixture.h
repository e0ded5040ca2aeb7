#pragma once
// A detour for the tests' functions and the helpers every hooking test needs.
#include <windows.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "CodeArena.h"
#include "detours.h"

// The attached pointer: the test's function before the commit, its
// trampoline after it.
extern TestFn g_real;
extern volatile LONG g_detourCalls;

// Adds 1000 to what the original returns, so a test sees which road ran.
int TESTCALL AddThousand(int x);

// One transaction that enlists the calling thread and attaches (or detaches)
// AddThousand through g_real; returns the commit's code.
LONG AttachAddThousand();
LONG DetachAddThousand();

// The hooking layer's state lasts for the whole process: a transaction left
// open or a hook left in its table by one test meets the next, whose code may
// lie at the very addresses of this one's freed arena. Declared after the code
// it hooks (and before the threads that run it), so that it runs after those
// threads have ended and before the code is freed, it aborts a transaction the
// test left open and takes off the detour still attached through `pointer`.
class DetachAtEnd {
 public:
  template <typename Fn>
  DetachAtEnd(Fn* pointer, Fn detour)
      : pointer_(reinterpret_cast<PVOID*>(pointer)), detour_(reinterpret_cast<PVOID>(detour)) {}
  ~DetachAtEnd();
  DetachAtEnd(const DetachAtEnd&) = delete;
  DetachAtEnd& operator=(const DetachAtEnd&) = delete;

 private:
  PVOID* pointer_;
  PVOID detour_;
};

// Runs `undo` when the scope ends, however the test leaves it (a failed
// ASSERT returns at once): threads to stop, memory to free.
template <typename F>
class AtEnd {
 public:
  explicit AtEnd(F undo) : undo_(std::move(undo)) {}
  ~AtEnd() { undo_(); }
  AtEnd(const AtEnd&) = delete;
  AtEnd& operator=(const AtEnd&) = delete;

 private:
  F undo_;
};

// A function written into an arena: where callers enter, and the code that the
// hook patches (the same unless jump stubs come first).
struct Built {
  TestFn entry = nullptr;
  uint8_t* body = nullptr;
};

// Indices of the bytes that differ between two snapshots of an arena.
std::vector<size_t> ChangedBytes(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after);
