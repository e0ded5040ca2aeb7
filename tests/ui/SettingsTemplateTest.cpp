// The settings window's template as compiled into the DLL: read back from the
// module's resources, decoded field by field and compared with the layout the
// code and the user rely on.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "OwnProcess.h"
#include "SettingsFiles.h"
#include "StandInHost.h"

using testhost::StandInHost;

namespace {

enum class Kind { Button, Edit, Static, ComboBox, Other };

const char* KindName(Kind k) {
  switch (k) {
    case Kind::Button: return "button";
    case Kind::Edit: return "edit";
    case Kind::Static: return "static";
    case Kind::ComboBox: return "combo box";
    default: return "other";
  }
}

// The expected table fills the first eight members in this order and leaves the last three at
// zero, so reordering the members would silently change what each row means.
struct Item {
  Kind kind;
  int32_t id;
  std::wstring text;
  int16_t x, y, w, h;
  uint32_t style;
  uint32_t exStyle = 0;
  uint32_t helpId = 0;
  uint16_t extraCount = 0;
};

struct Template {
  uint16_t version = 0, signature = 0;
  uint32_t helpId = 0, exStyle = 0, style = 0;
  uint16_t count = 0;
  int16_t x = 0, y = 0, w = 0, h = 0;
  bool hasMenu = false, hasClass = false;
  std::wstring caption;
  uint16_t pointSize = 0, weight = 0;
  uint8_t italic = 0, charset = 0;
  std::wstring face;
  std::vector<Item> items;
  // Takes the reader's final state: true when some read or skip ran past the end of the resource.
  // The fixture stops on it before a test looks at the items.
  bool truncated = false;
};

// A cursor over the resource bytes that never reads past the end.
class Reader {
 public:
  // Borrows the bytes without copying them, so the resource memory must outlive the reader.
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  size_t offset() const { return offset_; }

  // Copies the next sizeof(T) bytes and moves on. A value that would cross the end yields zero,
  // leaves the offset where it was and clears ok_, which nothing sets again. With 12 bytes and the
  // offset at 10, a 4-byte read fails because 14 > 12, while a 2-byte read still fits.
  template <typename T>
  T Get() {
    T value{};
    if (offset_ + sizeof(T) > size_) {
      ok_ = false;
      return value;
    }
    // The offset need not be a multiple of sizeof(T), so the bytes are copied out rather than read
    // through a cast pointer.
    std::memcpy(&value, data_ + offset_, sizeof(T));
    offset_ += sizeof(T);
    return value;
  }
  // Reads 16-bit units up to and including the terminating zero, which is consumed but not
  // returned. If the data ends first, the part read so far comes back and ok() turns false.
  std::wstring String() {
    std::wstring s;
    for (;;) {
      const wchar_t c = static_cast<wchar_t>(Get<uint16_t>());
      if (!ok_ || c == 0) return s;
      s.push_back(c);
    }
  }
  // sz_Or_Ord: 0 = none, 0xFFFF = ordinal follows, else a string.
  void NameOrOrdinal(bool& present, bool& isOrdinal, uint16_t& ordinal, std::wstring& name) {
    // The first word decides the form. The ordinal and name arguments are written only in their
    // own case and otherwise keep what the caller had in them, which matters when the same
    // variables are used for several fields.
    const uint16_t first = Get<uint16_t>();
    present = first != 0;
    isOrdinal = first == 0xFFFF;
    if (isOrdinal) {
      ordinal = Get<uint16_t>();
    } else if (present) {
      // The word just read was already the first character, so step back over it and let String()
      // read the whole name.
      offset_ -= 2;
      name = String();
    }
  }
  // Rounds up to a multiple of four, counted from the start of the template: 26 becomes 28, and 28
  // stays 28. The end is not checked here; the next Get() does that.
  void AlignDword() { offset_ = (offset_ + 3) & ~size_t{3}; }
  void Skip(size_t n) {
    // The offset advances even when the skip overruns, so later non-empty reads fail as well and
    // the data cannot appear to continue.
    if (offset_ + n > size_) ok_ = false;
    offset_ += n;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
  bool ok_ = true;
};

// Only the first argument is lowered, so the second must be given in lower case.
bool SameLetters(const std::wstring& a, const wchar_t* b) {
  std::wstring lower;
  for (wchar_t c : a) lower.push_back(static_cast<wchar_t>(std::towlower(c)));
  return lower == b;
}

// The dialog manager takes a predefined class either as its atom (rc.exe
// writes these) or by name (windres writes the name in capitals).
Kind ClassKind(bool isOrdinal, uint16_t ordinal, const std::wstring& name) {
  if (isOrdinal) {
    switch (ordinal) {
      case 0x80: return Kind::Button;
      case 0x81: return Kind::Edit;
      case 0x82: return Kind::Static;
      case 0x85: return Kind::ComboBox;
      default: return Kind::Other;
    }
  }
  if (SameLetters(name, L"button")) return Kind::Button;
  if (SameLetters(name, L"edit")) return Kind::Edit;
  if (SameLetters(name, L"static")) return Kind::Static;
  if (SameLetters(name, L"combobox")) return Kind::ComboBox;
  return Kind::Other;
}

// Reads the header, the optional font block and then the controls, strictly in stream order: each
// read starts where the previous one stopped, so a field dropped or moved here shifts everything
// after it. Failures are not checked read by read, because the reader remembers them until the
// end.
Template Decode(const uint8_t* data, size_t size) {
  Template t;
  Reader r(data, size);
  t.version = r.Get<uint16_t>();
  t.signature = r.Get<uint16_t>();
  t.helpId = r.Get<uint32_t>();
  t.exStyle = r.Get<uint32_t>();
  t.style = r.Get<uint32_t>();
  t.count = r.Get<uint16_t>();
  t.x = r.Get<int16_t>();
  t.y = r.Get<int16_t>();
  t.w = r.Get<int16_t>();
  t.h = r.Get<int16_t>();
  // Scratch variables shared by the menu, the window class and the class and title of each
  // control. Their values survive from one use to the next unless something overwrites them.
  bool isOrdinal = false;
  uint16_t ordinal = 0;
  std::wstring name;
  r.NameOrOrdinal(t.hasMenu, isOrdinal, ordinal, name);
  r.NameOrOrdinal(t.hasClass, isOrdinal, ordinal, name);
  t.caption = r.String();
  // The font fields are in the stream only when this style bit is set. The expected style
  // 0x80C800C8 has it, since its low byte 0xC8 contains 0x40. Reading the block without the bit,
  // or skipping it with the bit, would put the first control at the wrong offset.
  if (t.style & DS_SETFONT) {
    t.pointSize = r.Get<uint16_t>();
    t.weight = r.Get<uint16_t>();
    t.italic = r.Get<uint8_t>();
    t.charset = r.Get<uint8_t>();
    t.face = r.String();
  }
  // The count comes from the data, so the loop also stops at the first failed read instead of
  // trusting it.
  for (int i = 0; i < t.count && r.ok(); ++i) {
    // Each control record starts on a four-byte boundary, while the strings and extra data before
    // it can end in between.
    r.AlignDword();
    Item item{};
    item.helpId = r.Get<uint32_t>();
    item.exStyle = r.Get<uint32_t>();
    item.style = r.Get<uint32_t>();
    item.x = r.Get<int16_t>();
    item.y = r.Get<int16_t>();
    item.w = r.Get<int16_t>();
    item.h = r.Get<int16_t>();
    // The id is a full 32-bit field here, so 0xFFFFFFFF becomes -1, the id that the table gives to
    // labels and group boxes.
    item.id = static_cast<int32_t>(r.Get<uint32_t>());
    bool present = false;
    r.NameOrOrdinal(present, isOrdinal, ordinal, name);
    item.kind = present ? ClassKind(isOrdinal, ordinal, name) : Kind::Other;
    // The class name may still be in here. An empty title leaves name untouched, so without this
    // line an untitled edit field with a named class would report that class as its text.
    name.clear();
    r.NameOrOrdinal(present, isOrdinal, ordinal, name);
    // A title given by number gets a visible marker, so it cannot pass for an empty text in the
    // comparison.
    item.text = isOrdinal ? L"<ordinal>" : name;
    item.extraCount = r.Get<uint16_t>();
    // The creation data is stepped over unread; its length is kept so that a test can require it
    // to be zero.
    r.Skip(item.extraCount);
    // A control cut off by the end of the data is dropped, so the list holds complete records
    // only.
    if (r.ok()) t.items.push_back(item);
  }
  t.truncated = !r.ok();
  return t;
}

// These are complete style words, compared for equality, so one bit added or lost in the resource
// is enough to fail a row.
constexpr uint32_t kDefPush = 0x50010001, kPush = 0x50010000, kFlatPush = 0x50018000, kGroup = 0x50000007,
                   kRadio = 0x50000009, kNumber = 0x50810080, kRowLabel = 0x50020002, kPreview = 0x50020201,
                   kFaceBox = 0x50210102;
constexpr Kind B = Kind::Button, E = Kind::Edit, S = Kind::Static, C = Kind::ComboBox;

// The rows stand in template order and are compared by index. That order also drives the Tab
// sequence checked further down, so moving a row here means moving the control in the resource and
// revisiting that list.
const std::vector<Item> kExpected = {
    {B, 1032, L"SAVE", 372, 204, 38, 26, kDefPush},
    {B, 2, L"CANCEL", 288, 204, 38, 26, kPush},
    {B, -1, L"1", 6, 6, 96, 162, kGroup},
    {E, 1020, L"", 72, 42, 24, 14, kNumber},
    {S, -1, L"Height", 12, 42, 54, 12, kRowLabel},
    {E, 1021, L"", 72, 60, 24, 14, kNumber},
    {S, -1, L"Width", 12, 60, 54, 12, kRowLabel},
    {E, 1022, L"", 72, 78, 24, 14, kNumber},
    {S, -1, L"Weight", 12, 78, 54, 12, kRowLabel},
    {B, -1, L"2", 114, 6, 96, 162, kGroup},
    {E, 1023, L"", 180, 42, 24, 14, kNumber},
    {S, -1, L"Height", 120, 42, 54, 12, kRowLabel},
    {E, 1024, L"", 180, 60, 24, 14, kNumber},
    {S, -1, L"Width", 120, 60, 54, 12, kRowLabel},
    {E, 1025, L"", 180, 78, 24, 14, kNumber},
    {S, -1, L"Weight", 120, 78, 54, 12, kRowLabel},
    {B, -1, L"3", 216, 6, 96, 162, kGroup},
    {E, 1026, L"", 282, 42, 24, 14, kNumber},
    {S, -1, L"Height", 222, 42, 54, 12, kRowLabel},
    {E, 1027, L"", 282, 60, 24, 14, kNumber},
    {S, -1, L"Width", 222, 59, 54, 12, kRowLabel},
    {E, 1028, L"", 282, 78, 24, 14, kNumber},
    {S, -1, L"Weight", 222, 78, 54, 12, kRowLabel},
    {B, -1, L"4", 318, 6, 96, 162, kGroup},
    {E, 1029, L"", 384, 42, 24, 14, kNumber},
    {S, -1, L"Height", 324, 42, 54, 12, kRowLabel},
    {E, 1030, L"", 384, 60, 24, 14, kNumber},
    {S, -1, L"Width", 324, 59, 54, 12, kRowLabel},
    {E, 1031, L"", 384, 78, 24, 14, kNumber},
    {S, -1, L"Weight", 324, 78, 54, 12, kRowLabel},
    {C, 1000, L"", 12, 96, 84, 30, kFaceBox},
    {B, 1001, L"Reset", 12, 114, 86, 18, kPush},
    {C, 1002, L"", 120, 96, 84, 30, kFaceBox},
    {B, 1003, L"Reset", 120, 114, 86, 18, kPush},
    {C, 1004, L"", 222, 96, 84, 30, kFaceBox},
    {B, 1005, L"Reset", 222, 114, 84, 18, kPush},
    {C, 1006, L"", 324, 96, 84, 30, kFaceBox},
    {B, 1007, L"Reset", 324, 114, 84, 18, kPush},
    {B, 1099, L"APPLY", 330, 204, 38, 26, kDefPush},
    {B, -1, L"Mode", 6, 174, 276, 60, kGroup},
    {B, 1008, L"Allowlist Mode : Font ONLY applied when F12 is held when opening a window", 18, 204, 258, 10, kRadio},
    {B, 1009, L"Blocklist Mode : Font NOT applied when F12 is held when opening a window", 18, 217, 258, 10, kRadio},
    {B, 1010, L"Normal : Font applied everywhere", 18, 193, 180, 10, kRadio},
    {B, 1013, L"Open Font Chooser", 12, 18, 84, 18, kFlatPush},
    {B, 1015, L"Open Font Chooser", 120, 18, 84, 18, kPush},
    {B, 1016, L"Open Font Chooser", 222, 18, 84, 18, kPush},
    {S, 1593, L"Test", 12, 138, 84, 28, kPreview},
    {B, 1017, L"Open Font Chooser", 324, 18, 84, 18, kPush},
    {S, 1594, L"Test", 120, 138, 84, 28, kPreview},
    {S, 1595, L"Test", 222, 138, 84, 28, kPreview},
    {S, 1596, L"Test", 324, 138, 84, 28, kPreview},
};

// Works out to (1 << 10) | 9 = 1033, the number used in the messages and the test name.
constexpr WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

class SettingsTemplateTest : public ::testing::Test {
 protected:
  // The settings are removed before the DLL loads, so a file left by an earlier run cannot
  // influence it. A failed ASSERT here keeps the test body from running, which lets the tests use
  // data and tmpl without checking them again.
  void SetUp() override {
    GLINTWORK_RUN_IN_OWN_PROCESS();
    testsupport::RemoveSettings();
    ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1) << "LoadLibrary error " << host.lastError;
    HRSRC found = FindResourceExW(host.module(), MAKEINTRESOURCEW(5) /* RT_DIALOG */, MAKEINTRESOURCEW(1010), kEnglishUs);
    ASSERT_NE(found, nullptr) << "no dialog 1010 in locale 1033";
    HGLOBAL loaded = LoadResource(host.module(), found);
    ASSERT_NE(loaded, nullptr);
    // The pointer leads into the loaded module and needs no release, but it is valid only while
    // the DLL stays loaded.
    data = static_cast<const uint8_t*>(LockResource(loaded));
    size = SizeofResource(host.module(), found);
    ASSERT_NE(data, nullptr);
    tmpl = Decode(data, size);
    ASSERT_FALSE(tmpl.truncated) << "template ends inside a control";
  }

  StandInHost host;
  const uint8_t* data = nullptr;
  DWORD size = 0;
  Template tmpl;
};

TEST_F(SettingsTemplateTest, HeaderIsTheExtendedFormWithItsStyleCaptionAndFont) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  // Decode() assumes the extended field order without looking at these two words, so the check
  // that the bytes are in that form is made here.
  EXPECT_EQ(tmpl.version, 1);
  EXPECT_EQ(tmpl.signature, 0xFFFF);
  EXPECT_EQ(tmpl.helpId, 0u);
  EXPECT_EQ(tmpl.exStyle, 0u);
  EXPECT_EQ(tmpl.style, 0x80C800C8u);
  EXPECT_EQ(tmpl.style & WS_VISIBLE, 0u) << "the window must be created hidden";
  // This is the number the header claims; the next test compares the controls actually decoded
  // with the table.
  EXPECT_EQ(tmpl.count, 51);
  EXPECT_EQ((std::vector<int>{tmpl.x, tmpl.y, tmpl.w, tmpl.h}), (std::vector<int>{0, 0, 417, 236}));
  EXPECT_FALSE(tmpl.hasMenu);
  EXPECT_FALSE(tmpl.hasClass);
  EXPECT_EQ(tmpl.caption, L"Harrowfen's Glintwork");
  EXPECT_EQ(tmpl.pointSize, 8);
  EXPECT_EQ(tmpl.weight, 400);
  EXPECT_EQ(tmpl.italic, 0);
  EXPECT_EQ(tmpl.charset, 1);
  EXPECT_EQ(tmpl.face, L"MS Shell Dlg");
}

TEST_F(SettingsTemplateTest, ControlsMatchTheLayoutOneByOne) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  // Fatal on purpose: the loop indexes both lists with the same i, and a shorter list would be
  // read past its end.
  ASSERT_EQ(tmpl.items.size(), kExpected.size());
  for (size_t i = 0; i < kExpected.size(); ++i) {
    const Item& want = kExpected[i];
    const Item& got = tmpl.items[i];
    SCOPED_TRACE("control #" + std::to_string(i + 1) + " (id " + std::to_string(want.id) + ")");
    // Compared as names so that a failure prints a word instead of an enumerator's number.
    EXPECT_STREQ(KindName(got.kind), KindName(want.kind));
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ((std::vector<int>{got.x, got.y, got.w, got.h}), (std::vector<int>{want.x, want.y, want.w, want.h}));
    EXPECT_EQ(got.style, want.style) << std::hex << "got 0x" << got.style << ", want 0x" << want.style;
    EXPECT_EQ(got.exStyle, 0u);
    EXPECT_EQ(got.helpId, 0u);
    EXPECT_EQ(got.extraCount, 0);
  }
}

// Appends to the vector passed through param; returning TRUE keeps the enumeration going, so
// further languages would be seen too.
BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) {
  reinterpret_cast<std::vector<WORD>*>(param)->push_back(language);
  return TRUE;
}

TEST_F(SettingsTemplateTest, OnlyLocale1033IsCompiledIn) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  // A second language copy would let the loader pick another layout.
  std::vector<WORD> languages;
  EnumResourceLanguagesW(host.module(), MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(1010), CollectLanguage,
                         reinterpret_cast<LONG_PTR>(&languages));
  EXPECT_EQ(languages, std::vector<WORD>{kEnglishUs});
}

// A plain procedure for creating the template on its own, without the
// plug-in's handling.
INT_PTR CALLBACK BareDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Follows the dialog manager's own Tab search from the first stop until it comes round again, and
// returns the control ids in that order. An empty list means that no stop was found.
std::vector<int> TabOrder(HWND dialog) {
  std::vector<int> ids;
  HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
  // The limit ends the walk if the search circles without meeting the first control again. It lies
  // well above the 27 stops expected.
  for (HWND c = first; c != nullptr && ids.size() < 60;) {
    ids.push_back(GetDlgCtrlID(c));
    c = GetNextDlgTabItem(dialog, c, FALSE);
    if (c == first) break;
  }
  return ids;
}

TEST_F(SettingsTemplateTest, CreatedAloneItIsHiddenWithOneRadioGroupAndTheTabOrder) {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  HWND dialog = CreateDialogIndirectParamW(host.module(), reinterpret_cast<LPCDLGTEMPLATEW>(data),
                                           host.mainWindow(), BareDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(IsWindowVisible(dialog));

  // The template's own Tab stops; once a mode button is checked, the button
  // control itself makes that one a Tab stop, as radio buttons do.
  const std::vector<int> expected = {1032, 2,    1020, 1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028, 1029, 1030,
                                     1031, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1099, 1013, 1015, 1016,
                                     1017};
  // Has to come before the clicks below, because checking a mode button adds it to the Tab stops.
  EXPECT_EQ(TabOrder(dialog), expected);

  const int modes[] = {1010, 1008, 1009};
  // The bare procedure does nothing on a click, so the clearing of the other two buttons must come
  // from the template's styles and control order.
  for (int clicked : modes) {
    SendDlgItemMessageW(dialog, clicked, BM_CLICK, 0, 0);
    for (int other : modes)
      EXPECT_EQ(IsDlgButtonChecked(dialog, other), other == clicked ? BST_CHECKED : BST_UNCHECKED)
          << "after clicking " << clicked;
  }
  DestroyWindow(dialog);
}

}  // namespace
