// The DLL's export table and import list read from the file itself, so that
// every toolchain's DLL is checked where it runs: exactly ReaperPluginEntry at
// ordinal 1, and nothing imported but Windows' own DLLs (a dynamic C runtime
// such as VCRUNTIME140 or libstdc++ would be a file users do not have).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<uint8_t> ReadDll() {
  wchar_t path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring file(path, n);
  file = file.substr(0, file.find_last_of(L"\\/") + 1) + GLINTWORK_DLL_FILE;
  std::vector<uint8_t> bytes;
  HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(h, &size) && size.QuadPart > 0 && size.QuadPart < (64 << 20)) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size())
      bytes.clear();
  }
  CloseHandle(h);
  return bytes;
}

// The headers of a PE file and the reading of its tables by RVA; every read
// is bounds-checked, and a table outside the file reads as nothing.
class PeFile {
 public:
  explicit PeFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
    const auto* dos = At<IMAGE_DOS_HEADER>(0);
    if (dos == nullptr || dos->e_magic != IMAGE_DOS_SIGNATURE) return;
    const size_t nt = static_cast<size_t>(dos->e_lfanew);
    const auto* signature = At<DWORD>(nt);
    file_ = At<IMAGE_FILE_HEADER>(nt + sizeof(DWORD));
    if (signature == nullptr || *signature != IMAGE_NT_SIGNATURE || file_ == nullptr) return;
    const size_t optional = nt + sizeof(DWORD) + sizeof(IMAGE_FILE_HEADER);
    const auto* magic = At<WORD>(optional);
    if (magic != nullptr && *magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
      if (const auto* h = At<IMAGE_OPTIONAL_HEADER64>(optional)) CopyDirectories(h->DataDirectory, h->NumberOfRvaAndSizes);
    } else if (magic != nullptr && *magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
      if (const auto* h = At<IMAGE_OPTIONAL_HEADER32>(optional)) CopyDirectories(h->DataDirectory, h->NumberOfRvaAndSizes);
    }
    sections_ = optional + file_->SizeOfOptionalHeader;
  }

  WORD Machine() const { return file_ != nullptr ? file_->Machine : 0; }
  IMAGE_DATA_DIRECTORY Directory(int index) const { return directories_[index]; }

  template <typename T>
  const T* AtRva(DWORD rva) const {
    const size_t offset = Offset(rva);
    return offset == SIZE_MAX ? nullptr : At<T>(offset);
  }
  std::string StringAt(DWORD rva) const {
    const size_t offset = Offset(rva);
    if (offset == SIZE_MAX) return "<outside the file>";
    const auto* start = reinterpret_cast<const char*>(bytes_.data() + offset);
    const void* end = std::memchr(start, 0, bytes_.size() - offset);
    return end == nullptr ? "<unterminated>" : std::string(start, static_cast<const char*>(end));
  }

 private:
  template <typename T>
  const T* At(size_t offset) const {
    if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T)) return nullptr;
    return reinterpret_cast<const T*>(bytes_.data() + offset);
  }
  void CopyDirectories(const IMAGE_DATA_DIRECTORY* d, DWORD count) {
    for (DWORD i = 0; i < count && i < IMAGE_NUMBEROF_DIRECTORY_ENTRIES; ++i) directories_[i] = d[i];
  }
  size_t Offset(DWORD rva) const {
    if (file_ == nullptr) return SIZE_MAX;
    for (WORD i = 0; i < file_->NumberOfSections; ++i) {
      const auto* s = At<IMAGE_SECTION_HEADER>(sections_ + i * sizeof(IMAGE_SECTION_HEADER));
      if (s == nullptr) return SIZE_MAX;
      const DWORD span = std::max(s->Misc.VirtualSize, s->SizeOfRawData);
      if (rva >= s->VirtualAddress && rva - s->VirtualAddress < span) {
        const size_t offset = size_t(s->PointerToRawData) + (rva - s->VirtualAddress);
        return offset < bytes_.size() ? offset : SIZE_MAX;
      }
    }
    return SIZE_MAX;
  }

  std::vector<uint8_t> bytes_;
  const IMAGE_FILE_HEADER* file_ = nullptr;
  size_t sections_ = 0;
  IMAGE_DATA_DIRECTORY directories_[IMAGE_NUMBEROF_DIRECTORY_ENTRIES] = {};
};

class DllTablesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(pe.Machine(), 0) << "the DLL beside the test is missing or not a PE file"; }
  PeFile pe{ReadDll()};
};

TEST_F(DllTablesTest, BuiltForThisArchitecture) {
#if defined(_WIN64)
  EXPECT_EQ(pe.Machine(), IMAGE_FILE_MACHINE_AMD64);
#else
  EXPECT_EQ(pe.Machine(), IMAGE_FILE_MACHINE_I386);
#endif
}

// What a loader sees, whatever the linker's layout: GNU ld writes ordinal base
// 1 and one slot, lld base 0 with slot 0 empty. Either way the one name is
// ReaperPluginEntry, it leads to ordinal 1, and no other slot holds a
// function that could be reached by ordinal.
TEST_F(DllTablesTest, ExportsOnlyReaperPluginEntryAtOrdinalOne) {
  const IMAGE_DATA_DIRECTORY dir = pe.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
  const auto* exports = pe.AtRva<IMAGE_EXPORT_DIRECTORY>(dir.VirtualAddress);
  ASSERT_NE(exports, nullptr) << "no export table";
  ASSERT_EQ(exports->NumberOfNames, 1u);
  const auto* name = pe.AtRva<DWORD>(exports->AddressOfNames);
  const auto* ordinal = pe.AtRva<WORD>(exports->AddressOfNameOrdinals);
  ASSERT_NE(name, nullptr);
  ASSERT_NE(ordinal, nullptr);
  // Undecorated: a 32-bit build must not export "_ReaperPluginEntry" or "ReaperPluginEntry@4".
  EXPECT_EQ(pe.StringAt(*name), "ReaperPluginEntry");
  EXPECT_EQ(exports->Base + *ordinal, 1u) << "the name leads to ordinal Base " << exports->Base << " + " << *ordinal;
  ASSERT_LT(*ordinal, exports->NumberOfFunctions) << "the name's slot is outside the address table";
  for (DWORD slot = 0; slot < exports->NumberOfFunctions; ++slot) {
    const auto* address = pe.AtRva<DWORD>(exports->AddressOfFunctions + slot * sizeof(DWORD));
    ASSERT_NE(address, nullptr) << "the address table runs out of the file at slot " << slot;
    if (slot == *ordinal) {
      EXPECT_NE(*address, 0u) << "ReaperPluginEntry's slot is empty";
    } else {
      EXPECT_EQ(*address, 0u) << "ordinal " << exports->Base + slot << " exports a function without a name";
    }
  }
}

TEST_F(DllTablesTest, ImportsNothingButWindowsSystemDlls) {
  static const char* const kSystem[] = {"kernel32", "user32",  "gdi32", "comdlg32", "shell32", "advapi32", "msvcrt",
                                        "ucrtbase", "ntdll",   "comctl32", "ole32", "shlwapi", "version"};
  const IMAGE_DATA_DIRECTORY dir = pe.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
  std::vector<std::string> imported;
  for (DWORD at = dir.VirtualAddress;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    const auto* d = pe.AtRva<IMAGE_IMPORT_DESCRIPTOR>(at);
    ASSERT_NE(d, nullptr) << "the import table runs out of the file";
    if (d->Name == 0) break;
    imported.push_back(pe.StringAt(d->Name));
  }
  EXPECT_FALSE(imported.empty());
  for (const std::string& dll : imported) {
    std::string stem = dll;
    std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".dll") == 0) stem.resize(stem.size() - 4);
    const bool system = std::find(std::begin(kSystem), std::end(kSystem), stem) != std::end(kSystem) ||
                        stem.rfind("api-ms-win-", 0) == 0;
    EXPECT_TRUE(system) << "imports " << dll << ", which users do not have";
  }
  // Delay-loaded DLLs would escape the list above.
  EXPECT_EQ(pe.Directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT).VirtualAddress, 0u);
}

// Libraries that bring more with them than the plug-in needs to start
// (comdlg32 loads the common controls, which a host may load itself later, in
// another version) are loaded when first used, never imported.
TEST_F(DllTablesTest, ImportsNeitherTheCommonDialogsNorTheCommonControls) {
  const IMAGE_DATA_DIRECTORY dir = pe.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
  for (DWORD at = dir.VirtualAddress;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    const auto* d = pe.AtRva<IMAGE_IMPORT_DESCRIPTOR>(at);
    ASSERT_NE(d, nullptr) << "the import table runs out of the file";
    if (d->Name == 0) break;
    const std::string dll = pe.StringAt(d->Name);
    EXPECT_NE(_stricmp(dll.c_str(), "comdlg32.dll"), 0) << "imports " << dll;
    EXPECT_NE(_stricmp(dll.c_str(), "comctl32.dll"), 0) << "imports " << dll;
  }
}

// The display-scale functions of newer systems are found by name at run time:
// imported, they would keep the DLL from loading on a system without them.
TEST_F(DllTablesTest, ImportsNoFunctionThatOlderWindowsLacks) {
  static const char* const kNewer[] = {
      "GetThreadDpiAwarenessContext", "GetAwarenessFromDpiAwarenessContext", "SetThreadDpiAwarenessContext",
      "GetDpiForSystem",              "GetDpiForWindow",                     "GetSystemMetricsForDpi",
      "AdjustWindowRectExForDpi",     "SystemParametersInfoForDpi",          "GetDpiForMonitor",
      "GetProcessDpiAwareness",       "SetProcessDpiAwarenessContext",       "GetSystemDpiForProcess"};
  const bool wide = pe.Machine() == IMAGE_FILE_MACHINE_AMD64;
  const IMAGE_DATA_DIRECTORY dir = pe.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
  int names = 0;
  bool readGdiFunction = false;
  for (DWORD at = dir.VirtualAddress;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    const auto* d = pe.AtRva<IMAGE_IMPORT_DESCRIPTOR>(at);
    ASSERT_NE(d, nullptr) << "the import table runs out of the file";
    if (d->Name == 0) break;
    const DWORD thunks = d->OriginalFirstThunk != 0 ? d->OriginalFirstThunk : d->FirstThunk;
    for (DWORD slot = thunks;; slot += wide ? 8 : 4) {
      uint64_t entry = 0;
      if (wide) {
        const auto* e = pe.AtRva<uint64_t>(slot);
        ASSERT_NE(e, nullptr) << "the thunks of " << pe.StringAt(d->Name) << " run out of the file";
        entry = *e;
      } else {
        const auto* e = pe.AtRva<uint32_t>(slot);
        ASSERT_NE(e, nullptr) << "the thunks of " << pe.StringAt(d->Name) << " run out of the file";
        entry = *e;
      }
      if (entry == 0) break;
      const bool byOrdinal = wide ? (entry >> 63) != 0 : (entry >> 31) != 0;
      if (byOrdinal) continue;
      // IMAGE_IMPORT_BY_NAME: a two-byte hint, then the name.
      const std::string name = pe.StringAt(static_cast<DWORD>(entry) + 2);
      ++names;
      readGdiFunction = readGdiFunction || name == "CreateFontIndirectW";
      for (const char* newer : kNewer) EXPECT_NE(name, newer) << "imported from " << pe.StringAt(d->Name);
    }
  }
  EXPECT_GT(names, 0) << "no function imported by name was read";
  // The function the hook detours is imported by name: the names were read right.
  EXPECT_TRUE(readGdiFunction);
}

}  // namespace
