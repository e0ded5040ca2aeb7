#pragma once
// Replaces the C heap functions behind GrowBuffer while it lives, so that a
// test can make a growth fail.
#include <cstdlib>

#include "host/GrowBuffer.h"

class FailingHeap {
 public:
  FailingHeap() : saved_(growBufferHeap) {
    current_ = this;
    growBufferHeap = {&Reallocate, &Allocate};
  }
  ~FailingHeap() {
    growBufferHeap = saved_;
    current_ = nullptr;
  }
  FailingHeap(const FailingHeap&) = delete;
  FailingHeap& operator=(const FailingHeap&) = delete;

  bool failReallocate = true;
  bool failAllocate = true;
  int reallocateCalls = 0;
  int allocateCalls = 0;

 private:
  static void* Reallocate(void* block, size_t bytes) {
    ++current_->reallocateCalls;
    return current_->failReallocate ? nullptr : std::realloc(block, bytes);
  }
  static void* Allocate(size_t bytes) {
    ++current_->allocateCalls;
    return current_->failAllocate ? nullptr : std::malloc(bytes);
  }

  static inline FailingHeap* current_ = nullptr;
  GrowBufferHeap saved_;
};
