// The DLL's version resource, read back as Windows Explorer reads it, carries
// the project version from CMakeLists.txt.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "StandInHost.h"

namespace {

class VersionResource : public ::testing::Test {
 protected:
  // A failed assertion here keeps gtest from running the case's body, so the cases can rely on
  // data_ being filled.
  void SetUp() override {
    const std::wstring dll = testhost::ProgramFolder() + GLINTWORK_DLL_FILE;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(dll.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource, error " << GetLastError();
    data_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(dll.c_str(), 0, size, data_.data()));
  }

  // Gives "(missing)" for an absent entry, so that the comparison fails with a readable value
  // instead of reading through null.
  std::wstring Text(const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    // The block is named by language and code page in hex: 0409 is US English, 04B0 is 1200,
    // Unicode.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(data_.data(), path.c_str(), &value, &length) || value == nullptr) return L"(missing)";
    return std::wstring(static_cast<const wchar_t*>(value));
  }

  // VerQueryValueW returns pointers into this buffer, so it must stay unchanged while they are in
  // use.
  std::vector<char> data_;
};

TEST_F(VersionResource, FixedNumbersAreTheProjectVersion) {
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(data_.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // MAKELONG takes the low word first: version 1.2.3 gives ms 0x00010002 and ls 0x00030000, the
  // fourth number being 0.
  const DWORD ms = MAKELONG(GLINTWORK_VERSION_MINOR, GLINTWORK_VERSION_MAJOR);
  const DWORD ls = MAKELONG(0, GLINTWORK_VERSION_PATCH);
  EXPECT_EQ(fixed->dwFileVersionMS, ms);
  EXPECT_EQ(fixed->dwFileVersionLS, ls);
  EXPECT_EQ(fixed->dwProductVersionMS, ms);
  EXPECT_EQ(fixed->dwProductVersionLS, ls);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
}

TEST_F(VersionResource, TextsNameTheVersionAndTheFile) {
  EXPECT_EQ(Text(L"FileVersion"), GLINTWORK_VERSION_TEXT);
  EXPECT_EQ(Text(L"ProductVersion"), GLINTWORK_VERSION_TEXT);
  EXPECT_EQ(Text(L"OriginalFilename"), GLINTWORK_DLL_FILE);
  EXPECT_EQ(Text(L"CompanyName"), L"Harrowfen");
}

}  // namespace
