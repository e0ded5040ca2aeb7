/*
 * Answers null while a shared count of refusals lasts and forwards the other mallocs to the real
 * one; compare-and-exchange keeps racing threads from taking the count below zero.
 */
#include "FailingMalloc.h"

FailingMalloc::FailingMalloc(HMODULE module)
    : patch_(module, "msvcrt.dll", "malloc", reinterpret_cast<void*>(&FailingMalloc::Malloc)) {
  toRefuse_ = 0;
  refused_ = 0;
  real_ = patch_.original();
}

void* __cdecl FailingMalloc::Malloc(size_t bytes) {
  for (int left = toRefuse_; left > 0;) {
    if (toRefuse_.compare_exchange_weak(left, left - 1)) {
      ++refused_;
      return nullptr;
    }
  }
  return reinterpret_cast<void*(__cdecl*)(size_t)>(real_)(bytes);
}
