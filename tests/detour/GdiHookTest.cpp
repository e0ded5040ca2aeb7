// A real system function: gdi32's CreateFontIndirectW, reached by its export
// and by an import thunk in front of it as on Windows.
#include <gtest/gtest.h>

#include <cwchar>
#include <vector>

#include "CodeArena.h"
#include "HookFixture.h"
#include "detours.h"

namespace {

using CreateFontFn = HFONT(WINAPI*)(const LOGFONTW*);

CreateFontFn g_realCreateFont = nullptr;
volatile LONG g_fontCalls = 0;

HFONT WINAPI CountingCreateFont(const LOGFONTW* request) {
  InterlockedIncrement(&g_fontCalls);
  return g_realCreateFont(request);
}

LONG Transact(bool attach) {
  DetourTransactionBegin();
  DetourUpdateThread(GetCurrentThread());
  auto* pointer = reinterpret_cast<PVOID*>(&g_realCreateFont);
  auto* detour = reinterpret_cast<PVOID>(CountingCreateFont);
  attach ? DetourAttach(pointer, detour) : DetourDetach(pointer, detour);
  return DetourTransactionCommit();
}

LOGFONTW DialogFont() {
  LOGFONTW request{};
  request.lfHeight = -11;
  wcscpy(request.lfFaceName, L"MS Shell Dlg");
  return request;
}

// The font exists and is the one asked for.
void ExpectDialogFont(HFONT font) {
  ASSERT_NE(font, nullptr);
  LOGFONTW made{};
  ASSERT_EQ(GetObjectW(font, sizeof made, &made), static_cast<int>(sizeof made));
  EXPECT_EQ(made.lfHeight, -11);
  EXPECT_STREQ(made.lfFaceName, L"MS Shell Dlg");
  DeleteObject(font);
}

class GdiHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    export_ = reinterpret_cast<CreateFontFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"gdi32.dll"), "CreateFontIndirectW")));
    ASSERT_NE(export_, nullptr);
    auto* code = reinterpret_cast<const uint8_t*>(export_);
    original_.assign(code, code + 32);
    g_fontCalls = 0;
  }
  std::vector<uint8_t> Code() const {
    auto* code = reinterpret_cast<const uint8_t*>(export_);
    return std::vector<uint8_t>(code, code + 32);
  }

  // A detour left on gdi32 would meet every later font of the process.
  DetachAtEnd detachAtEnd_{&g_realCreateFont, &CountingCreateFont};
  CreateFontFn export_ = nullptr;
  std::vector<uint8_t> original_;
};

TEST_F(GdiHookTest, CreateFontIndirectWThroughHookAndTrampoline) {
  const LOGFONTW request = DialogFont();
  g_realCreateFont = export_;
  ASSERT_EQ(Transact(true), NO_ERROR);
  EXPECT_NE(g_realCreateFont, export_);

  ExpectDialogFont(CreateFontIndirectW(&request));  // the program's own import
  EXPECT_EQ(g_fontCalls, 1);
  ExpectDialogFont(g_realCreateFont(&request));     // the trampoline skips the detour
  EXPECT_EQ(g_fontCalls, 1);

  ASSERT_EQ(Transact(false), NO_ERROR);
  EXPECT_EQ(g_realCreateFont, export_);
  EXPECT_EQ(Code(), original_);
  ExpectDialogFont(CreateFontIndirectW(&request));
  EXPECT_EQ(g_fontCalls, 1);
}

TEST_F(GdiHookTest, ImportThunkInFrontLeadsToTheExport) {
  // What gdi32's export is on Windows: jmp [cell] into the DLL that does the work.
  CodeArena arena;
  const void* cell = arena.Here();
  arena.EmitPointer(reinterpret_cast<const void*>(export_));
  arena.Align();
  auto thunk = reinterpret_cast<CreateFontFn>(arena.Emit({0xFF, 0x25}));
  arena.EmitMemoryDisp(cell);
  const std::vector<uint8_t> thunkBytes = arena.Snapshot();

  const LOGFONTW request = DialogFont();
  g_realCreateFont = thunk;
  ASSERT_EQ(Transact(true), NO_ERROR);
  EXPECT_EQ(arena.Snapshot(), thunkBytes);  // the thunk is followed, not patched
  ExpectDialogFont(thunk(&request));
  ExpectDialogFont(CreateFontIndirectW(&request));
  EXPECT_EQ(g_fontCalls, 2);
  ExpectDialogFont(g_realCreateFont(&request));
  EXPECT_EQ(g_fontCalls, 2);

  ASSERT_EQ(Transact(false), NO_ERROR);
  EXPECT_EQ(g_realCreateFont, thunk);
  EXPECT_EQ(Code(), original_);
}

}  // namespace
