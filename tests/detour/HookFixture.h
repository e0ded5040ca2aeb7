#pragma once
// A detour for the tests' functions and the helpers every hooking test needs.
#include <windows.h>

#include <cstdint>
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

// A function written into an arena: where callers enter, and the code that the
// hook patches (the same unless jump stubs come first).
struct Built {
  TestFn entry = nullptr;
  uint8_t* body = nullptr;
};

// Indices of the bytes that differ between two snapshots of an arena.
std::vector<size_t> ChangedBytes(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after);
