/*
 * Hands out small executable slots carved from 64 KB regions that lie wholly inside an address
 * window. AllocateSlot first tries the regions it already has, and only then walks the address
 * space for free memory to build another. Regions are never released, so a slot that was given
 * back stays mapped and its region serves later requests. Slots are written through WriteSlot,
 * which lifts the page protection for the copy. The region list has no lock and relies on its
 * single owning thread.
 */
#include "NearMemory.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <vector>

#include "CodeMemory.h"
#include "Hook.h"

namespace detour {
namespace {

constexpr size_t kRegionSize = 64 * 1024;
constexpr size_t kSlotsPerRegion = kRegionSize / kSlotSize;

struct Region {
  uint8_t* base = nullptr;
  size_t cursor = 0;  // where the search for a free slot resumes
  // Counts the true entries of inUse, so that a full region is skipped without a search; TakeSlot
  // and FreeSlot must change both together.
  size_t used = 0;
  bool inUse[kSlotsPerRegion] = {};
};

// Touched only by the thread that owns the open transaction.
std::vector<std::unique_ptr<Region>>& Regions() {
  static std::vector<std::unique_ptr<Region>> regions;
  return regions;
}

uintptr_t AlignDown(uintptr_t value, uintptr_t alignment) { return value - value % alignment; }
// With alignment 0x10000, 0x12345 becomes 0x20000, while 0x20000 stays as it is.
uintptr_t AlignUp(uintptr_t value, uintptr_t alignment) {
  const uintptr_t down = AlignDown(value, alignment);
  return down == value ? value : down + alignment;
}

uint8_t* TryAllocateAt(uintptr_t address) {
  return static_cast<uint8_t*>(VirtualAlloc(reinterpret_cast<void*>(address), kRegionSize,
                                            MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READ));
}

// Walks the address space outwards from `hint`, first up, then down, and
// reserves the first free region that fits the window.
uint8_t* AllocateRegionNear(uintptr_t lowest, uintptr_t highest, uintptr_t hint) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const uintptr_t granularity = info.dwAllocationGranularity;
  const uintptr_t minimum = reinterpret_cast<uintptr_t>(info.lpMinimumApplicationAddress);
  const uintptr_t maximum = reinterpret_cast<uintptr_t>(info.lpMaximumApplicationAddress);
  if (lowest < minimum) lowest = minimum;
  if (highest > maximum) highest = maximum;
  // Clamping to the application's address range can leave the window empty or too small; the first
  // test also keeps the subtraction from wrapping.
  if (lowest > highest || highest - lowest < kRegionSize) return nullptr;
  if (hint < lowest) hint = lowest;
  if (hint > highest) hint = highest;

  MEMORY_BASIC_INFORMATION area;
  // Upwards: each answer describes a run of like pages from the probe on.
  for (uintptr_t probe = hint; probe <= highest;) {
    if (VirtualQuery(reinterpret_cast<void*>(probe), &area, sizeof area) == 0) break;
    const uintptr_t start = reinterpret_cast<uintptr_t>(area.BaseAddress);
    const uintptr_t end = start + area.RegionSize;
    if (area.State == MEM_FREE) {
      // The probe may lie inside the free run, so the candidate starts at the later of the two and
      // is then rounded up, because VirtualAlloc rounds a reservation address down to the
      // granularity.
      const uintptr_t candidate = AlignUp(probe > start ? probe : start, granularity);
      if (candidate + kRegionSize <= end && candidate + kRegionSize - 1 <= highest)
        if (uint8_t* region = TryAllocateAt(candidate)) return region;
    }
    // Without progress, as when the end wraps past the top of the address space, the loop would
    // not finish.
    if (end <= probe) break;
    probe = end;
  }
  // Downwards: a free run says nothing of where it begins, so step by the
  // allocation granularity, and over allocations by their base.
  for (uintptr_t candidate = AlignDown(hint, granularity); candidate >= lowest;) {
    if (VirtualQuery(reinterpret_cast<void*>(candidate), &area, sizeof area) == 0) break;
    uintptr_t next = candidate;
    if (area.State == MEM_FREE) {
      if (area.RegionSize >= kRegionSize && candidate + kRegionSize - 1 <= highest)
        if (uint8_t* region = TryAllocateAt(candidate)) return region;
    } else {
      // Skips the whole allocation at once: a candidate of 0x50000 inside an allocation based at
      // 0x20000 goes on at 0x10000.
      next = AlignDown(reinterpret_cast<uintptr_t>(area.AllocationBase), granularity);
    }
    // The subtraction below would wrap to a huge address and the loop would start again from the
    // top.
    if (next < granularity) break;
    candidate = next - granularity;
  }
  return nullptr;
}

uint8_t* TakeSlot(Region& region) {
  for (size_t n = 0; n < kSlotsPerRegion; ++n) {
    const size_t index = (region.cursor + n) % kSlotsPerRegion;
    if (region.inUse[index]) continue;
    region.inUse[index] = true;
    ++region.used;
    // Starting after the slot just taken delays reuse: if slot 5 is taken and freed, the next
    // search begins at 6.
    region.cursor = (index + 1) % kSlotsPerRegion;
    return region.base + index * kSlotSize;
  }
  return nullptr;
}

}  // namespace

uint8_t* AllocateSlot(uintptr_t lowest, uintptr_t highest, uintptr_t hint) {
  for (auto& region : Regions()) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(region->base);
    if (region->used == kSlotsPerRegion || base < lowest || base + kRegionSize - 1 > highest) continue;
    return TakeSlot(*region);
  }
  auto region = std::make_unique<Region>();
  // Growing the list may throw, so it happens before the region is reserved; the push_back below
  // then cannot fail and strand the memory.
  Regions().reserve(Regions().size() + 1);
  region->base = AllocateRegionNear(lowest, highest, hint);
  if (region->base == nullptr) return nullptr;
  std::memset(region->inUse, 0, sizeof region->inUse);
  // Unused code bytes trap.
  DWORD previous;
  // A failure here is tolerated, since WriteSlot fills its slot with 0xCC again before it copies
  // code.
  if (MakeWritable(region->base, kRegionSize, previous) == NO_ERROR) {
    std::memset(region->base, 0xCC, kRegionSize);
    RestoreProtection(region->base, kRegionSize, previous);
  }
  uint8_t* slot = TakeSlot(*region);
  Regions().push_back(std::move(region));
  return slot;
}

void FreeSlot(uint8_t* slot) {
  for (auto& region : Regions()) {
    if (slot < region->base || slot >= region->base + kRegionSize) continue;
    const size_t index = static_cast<size_t>(slot - region->base) / kSlotSize;
    // Freeing a slot twice must not lower the count twice, or a full region would look as if it
    // had room.
    if (region->inUse[index]) {
      region->inUse[index] = false;
      --region->used;
    }
    return;
  }
}

bool WriteSlot(uint8_t* slot, const uint8_t* code, size_t size) {
  DWORD previous;
  if (MakeWritable(slot, kSlotSize, previous) != NO_ERROR) return false;
  // Requires size to be at most kSlotSize. Bytes between the code and any relay, and after them,
  // keep the filler only if the caller's buffer holds it.
  std::memset(slot, 0xCC, kSlotSize);
  std::memcpy(slot, code, size);
  RestoreProtection(slot, kSlotSize, previous);
  FlushCode(slot, kSlotSize);
  return true;
}

}  // namespace detour
