/*
 * Swaps the address that a loaded module uses to call one imported function, for as long as an
 * object lives. The constructor walks the module's headers to the matching import slot, keeps the
 * address found there and stores the replacement; the destructor puts the kept address back. If no
 * import matches, the slot stays null and neither of them writes anything.
 */
#include "ImportPatch.h"

#include <cstring>

namespace {

void Store(void** slot, void* value) {
  DWORD protection = 0;
  // The import table may lie in read-only pages, so the slot is made writable for the store and
  // then gets its former protection back.
  VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &protection);
  *slot = value;
  VirtualProtect(slot, sizeof(void*), protection, &protection);
  FlushInstructionCache(GetCurrentProcess(), slot, sizeof(void*));
}

void** FindSlot(HMODULE module, const char* dll, const char* function) {
  auto* base = reinterpret_cast<BYTE*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (directory.VirtualAddress == 0) return nullptr;
  for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress); import->Name != 0;
       ++import) {
    if (_stricmp(reinterpret_cast<const char*>(base + import->Name), dll) != 0) continue;
    // Loading overwrites FirstThunk with addresses, so the names come from OriginalFirstThunk
    // where there is one; both arrays run in step.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + (import->OriginalFirstThunk != 0
                                                                  ? import->OriginalFirstThunk
                                                                  : import->FirstThunk));
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      // An import by ordinal has no name to compare.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
        return reinterpret_cast<void**>(&slots->u1.Function);
    }
  }
  return nullptr;
}

}  // namespace

ImportPatch::ImportPatch(HMODULE module, const char* dll, const char* function, void* replacement) {
  slot_ = FindSlot(module, dll, function);
  if (slot_ == nullptr) return;
  original_ = *slot_;
  Store(slot_, replacement);
}

ImportPatch::~ImportPatch() {
  if (slot_ != nullptr) Store(slot_, original_);
}
