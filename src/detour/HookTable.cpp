/*
 * Keeps a single process-wide list of hook pointers, created on first use and searched linearly.
 * It does not own the hooks: Remove drops the pointer and deletes nothing.
 */
#include "HookTable.h"

#include <algorithm>
#include <vector>

namespace detour {
namespace {

std::vector<Hook*>& Hooks() {
  static std::vector<Hook*> hooks;
  return hooks;
}

}  // namespace

bool CodeOverlaps(const Hook& hook, const uint8_t* start, size_t size) {
  // With target 0x1000 and movedLength 7, a range starting at 0x1006 overlaps and one starting at
  // 0x1007 does not.
  const size_t length = std::max(hook.movedLength, kPatchSize);
  return start < hook.target + length && hook.target < start + size;
}

namespace hook_table {

Hook* Find(const void* trampoline, const void* detour) {
  for (Hook* hook : Hooks())
    if (hook->slot == trampoline && hook->detour == detour) return hook;
  return nullptr;
}

bool Overlaps(const uint8_t* start, size_t size) {
  for (const Hook* hook : Hooks())
    if (CodeOverlaps(*hook, start, size)) return true;
  return false;
}

void Reserve(size_t more) { Hooks().reserve(Hooks().size() + more); }

void Add(Hook* hook) { Hooks().push_back(hook); }

void Remove(Hook* hook) {
  auto& hooks = Hooks();
  hooks.erase(std::remove(hooks.begin(), hooks.end(), hook), hooks.end());
}

}  // namespace hook_table
}  // namespace detour
