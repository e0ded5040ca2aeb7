#pragma once
// A growable block of bytes from the C heap. It grows in large steps so that
// appending one entry at a time rarely reallocates, and a failed growth leaves
// it exactly as it was.
#include <cstddef>
#include <cstdint>

// The C heap functions behind every GrowBuffer. Tests replace them to make a
// growth fail; nothing else touches them.
struct GrowBufferHeap {
  void* (*reallocate)(void* block, size_t bytes);
  void* (*allocate)(size_t bytes);
};
extern GrowBufferHeap growBufferHeap;

struct GrowBuffer {
  void* data = nullptr;     // null when nothing is allocated
  int32_t allocated = 0;    // bytes
  int32_t size = 0;         // bytes in use
  int32_t granularity;

  explicit GrowBuffer(int32_t granularity = 4096) : granularity(granularity) {}
  ~GrowBuffer();
  GrowBuffer(const GrowBuffer&) = delete;
  GrowBuffer& operator=(const GrowBuffer&) = delete;

  // Sets the bytes in use to newSize (a negative size counts as 0), growing
  // the allocation when needed and shrinking it only when allowShrink is set
  // and much of it would lie idle. Returns data, or null when size is 0
  // afterwards. On a failed growth nothing changes: compare size to newSize.
  void* resize(int32_t newSize, bool allowShrink);
};
