#pragma once
// Trampoline slots, packed into regions of executable memory allocated close
// enough to their targets for rel32 displacements (x64).
#include <cstddef>
#include <cstdint>

namespace detour {

// A kSlotSize slot whose every byte lies in [lowest, highest]; `hint` is where
// the search for new memory starts. nullptr when no such memory can be had.
uint8_t* AllocateSlot(uintptr_t lowest, uintptr_t highest, uintptr_t hint);

// Gives a slot back. Its code stays in place until the slot is handed out
// again, which happens only after every other free slot of its region.
void FreeSlot(uint8_t* slot);

// Writes code into a slot (its pages are executable and read-only otherwise).
bool WriteSlot(uint8_t* slot, const uint8_t* code, size_t size);

}  // namespace detour
