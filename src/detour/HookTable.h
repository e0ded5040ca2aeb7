#pragma once
// The detours in place in the process.
#include <cstddef>
#include <cstdint>

#include "Hook.h"

namespace detour {

// Touched only by the thread that owns the open transaction.
namespace hook_table {

// The committed hook whose trampoline is `trampoline` and whose detour is `detour`.
Hook* Find(const void* trampoline, const void* detour);

// Whether [start, start + size) shares a byte with the code a committed hook
// patched or moved.
bool Overlaps(const uint8_t* start, size_t size);

// Makes room for `more` hooks, so that Add cannot fail. May throw bad_alloc.
void Reserve(size_t more);
void Add(Hook* hook);
void Remove(Hook* hook);

}  // namespace hook_table

// Whether two hooks' patched or moved bytes would share one.
bool CodeOverlaps(const Hook& hook, const uint8_t* start, size_t size);

}  // namespace detour
