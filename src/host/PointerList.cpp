/*
 * Searches and edits a pointer array whose count comes from the buffer's byte size alone.
 */
#include "host/PointerList.h"

#include <cstring>

namespace {
constexpr int32_t kPointerSize = static_cast<int32_t>(sizeof(void*));
}

int PointerList::find(const void* pointer) const {
  if (pointer == nullptr) return -1;
  const int n = count();
  for (int i = 0; i < n; ++i)
    if (entries()[i] == pointer) return i;
  return -1;
}

void PointerList::add(void* pointer) {
  const int oldCount = count();
  const int32_t newSize = (oldCount + 1) * kPointerSize;
  buffer_.resize(newSize, false);
  // Without the size reached, the new slot does not exist.
  if (buffer_.size == newSize) entries()[oldCount] = pointer;
}

void PointerList::remove(int index) {
  const int n = count();
  if (buffer_.data == nullptr || index < 0 || index >= n) return;
  void** e = entries();
  // Removing index 1 of 5 moves three entries down; the resize then drops the last slot.
  std::memmove(e + index, e + index + 1, static_cast<size_t>(n - index - 1) * sizeof(void*));
  buffer_.resize((n - 1) * kPointerSize, false);
}
