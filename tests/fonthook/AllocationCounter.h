#pragma once
// Counts the calls of operator new made while counting is on, across the
// whole test program (the replacement operators live in AllocationCounter.cpp).
#include <atomic>

namespace fonthooktest {
extern std::atomic<bool> g_countAllocations;
extern std::atomic<int> g_allocations;
}  // namespace fonthooktest
