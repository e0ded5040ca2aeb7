#include "host/GrowBuffer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

void* HeapReallocate(void* block, size_t bytes) { return std::realloc(block, bytes); }
void* HeapAllocate(size_t bytes) { return std::malloc(bytes); }

constexpr int64_t kPage = 4096;
constexpr int64_t kLargestStep = 0x400000;
// Leaves room for the heap's own header, so that a block fills whole pages.
constexpr int64_t kHeapHeader = 96;

// The allocation for newSize bytes: half as much again, at least one
// granularity, in whole pages for the usual granularity. Computed wide: a
// result beyond 32 bits cannot be allocated and is reported as -1.
int64_t AllocationFor(int64_t newSize, int64_t granularity) {
  if (newSize < 1) return 0;
  int64_t step = std::max(newSize / 2, granularity);
  int64_t bytes;
  if (granularity < kPage) {
    bytes = newSize + step;
  } else {
    step = std::clamp(step / kPage * kPage, kPage, kLargestStep);
    bytes = (newSize + step + kHeapHeader) / kPage * kPage - kHeapHeader;
  }
  return bytes > INT32_MAX ? -1 : bytes;
}

}  // namespace

GrowBufferHeap growBufferHeap = {&HeapReallocate, &HeapAllocate};

GrowBuffer::~GrowBuffer() {
  std::free(data);
  data = nullptr;
  allocated = 0;
  size = 0;
}

void* GrowBuffer::resize(int32_t newSize, bool allowShrink) {
  if (newSize < 0) newSize = 0;

  const bool unchanged = newSize == size && !(allowShrink && newSize < allocated / 2);
  if (!unchanged) {
    int32_t threshold = 0;
    if (allowShrink && newSize < size)
      threshold = std::max(std::min(allocated / 2, allocated - 4 * granularity), 1);

    if (newSize > allocated || newSize < threshold) {
      const int64_t wanted = AllocationFor(newSize, granularity);
      if (wanted < 0) return size != 0 ? data : nullptr;  // too large for any heap block
      const int32_t bytes = static_cast<int32_t>(wanted);
      if (bytes != allocated) {
        if (bytes <= 0) {
          std::free(data);
          data = nullptr;
          allocated = 0;
          size = 0;
          return nullptr;
        }
        void* block = growBufferHeap.reallocate(data, static_cast<size_t>(bytes));
        if (block == nullptr) {
          // The old block is still ours and intact; try a fresh one beside it.
          block = growBufferHeap.allocate(static_cast<size_t>(bytes));
          if (block == nullptr) return size != 0 ? data : nullptr;
          if (data != nullptr) {
            std::memcpy(block, data, static_cast<size_t>(std::min(newSize, size)));
            std::free(data);
          }
        }
        data = block;
        allocated = bytes;
      }
    }
  }

  size = newSize;
  return size != 0 ? data : nullptr;
}
