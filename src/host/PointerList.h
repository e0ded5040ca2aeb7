#pragma once
// A list of pointers in a GrowBuffer. It never gives storage back before
// teardown, so the guards of the dispatch handlers do not churn the heap.
#include "host/GrowBuffer.h"

class PointerList {
 public:
  PointerList() : buffer_(4096) {}

  int count() const { return buffer_.size / static_cast<int32_t>(sizeof(void*)); }
  void* at(int index) const { return entries()[index]; }
  const GrowBuffer& storage() const { return buffer_; }

  // The index of the first entry equal to pointer, or -1 (always for null).
  int find(const void* pointer) const;
  // Appends pointer; adds nothing when the storage cannot grow.
  void add(void* pointer);
  // Removes the entry at index; an index outside the list changes nothing.
  void remove(int index);

 private:
  void** entries() const { return static_cast<void**>(buffer_.data); }

  GrowBuffer buffer_;
};
