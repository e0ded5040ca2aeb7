#pragma once
// Follows the jump stubs in front of a function to the code that does the work.
#include <windows.h>

#include <cstdint>

#include "Decoder.h"

namespace detour {

// Follows jmp rel8, jmp rel32, and the import thunks jmp [rip+disp32] (x64)
// and jmp [abs32] (x86), from code to the first instruction that is none of
// them. ERROR_INVALID_BLOCK for unreadable code, a null thunk or an endless
// chain of jumps.
LONG ResolveTarget(uint8_t* code, Arch arch, uint8_t*& resolved);

}  // namespace detour
