/*
 * Backs the global new and delete with malloc and free, counting allocations behind an atomic
 * flag.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace fonthooktest {
std::atomic<bool> g_countAllocations{false};
std::atomic<int> g_allocations{0};
}  // namespace fonthooktest

void* operator new(std::size_t size) {
  if (fonthooktest::g_countAllocations) ++fonthooktest::g_allocations;
  // malloc(0) may return null, which would throw here, so size 0 asks for 1 byte.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
