/*
 * Prepares a settings file, toggles the settings window through the plug-in's action and reports
 * the state of its controls. The fixture loads the plug-in and looks up the command; the free
 * functions take a window handle and keep no state, so they query the live window at each call.
 * SettingsWindows() finds that handle by class and caption among the current thread's windows.
 */
#include "SettingsWindowFixture.h"

#include <cstdio>

#include "OwnProcess.h"
#include "SettingsFiles.h"

namespace uitest {

Presets FactoryLike() {
  return {{{-8, 4, 0, "MS Shell Dlg"}, {-21, 11, 0, "MS Shell Dlg"}, {-27, 14, 0, "MS Shell Dlg"},
           {-35, 17, 0, "MS Shell Dlg"}}};
}

void WriteSettingsFile(int mode, const Presets& presets, const Preset& active) {
  CreateDirectoryA(testsupport::HarrowfenFolder().c_str(), nullptr);
  CreateDirectoryA(testsupport::GlintworkFolder().c_str(), nullptr);
  std::string ini;
  // Appends key, value and line end with nothing between them, so the equals sign has to be part
  // of the key.
  auto line = [&ini](const char* key, const std::string& value) {
    ini += key;
    ini += value;
    ini += "\r\n";
  };
  line("[Default]", "");
  line("Mode=", std::to_string(mode));
  line("Height=", std::to_string(active.height));
  line("Width=", std::to_string(active.width));
  line("Weight=", std::to_string(active.weight));
  line("Face=", active.face);
  for (int n = 1; n <= 4; ++n) {
    const Preset& p = presets[n - 1];
    // The bracket goes in first, then line() adds the number as key and "]" as value: for n = 1
    // the result is "[1]" and a line end.
    ini += '[';
    line(std::to_string(n).c_str(), "]");
    line("Height=", std::to_string(p.height));
    line("Width=", std::to_string(p.width));
    line("Weight=", std::to_string(p.weight));
    line("Face=", p.face);
  }
  testsupport::WriteFile(testsupport::SettingsFile(), ini);
}

namespace {

BOOL CALLBACK CollectSettingsWindow(HWND window, LPARAM param) {
  char className[32] = {};
  GetClassNameA(window, className, sizeof className);
  // Visibility is not tested, so a hidden settings window is collected too. The enumeration runs
  // to its end, which lets a test notice a second window.
  if (std::string(className) == "#32770" && WindowText(window) == "Harrowfen's Glintwork")
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  return TRUE;
}

}  // namespace

std::vector<HWND> SettingsWindows() {
  std::vector<HWND> found;
  EnumThreadWindows(GetCurrentThreadId(), CollectSettingsWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

// The buffer holds 255 characters and the terminator; longer text is cut off.
std::string WindowText(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

std::string ItemText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

std::vector<std::string> ComboItems(HWND dialog, int id) {
  std::vector<std::string> items;
  const LRESULT count = SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = SendDlgItemMessageA(dialog, id, CB_GETLBTEXTLEN, i, 0);
    // One byte more than the length, because the control writes a terminator. The resize below
    // removes it again, so that comparisons see the text alone. A negative length is treated as
    // zero.
    std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length > 0 ? length : 0));
    items.push_back(text);
  }
  return items;
}

// Returns a list rather than one id, so that no checked button, or several, can be told from the
// normal case. The order is that of the loop, not of the screen.
std::vector<int> CheckedModes(HWND dialog) {
  std::vector<int> checked;
  for (int id : {1010, 1008, 1009})
    if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) checked.push_back(id);
  return checked;
}

// True only if the label reports a font and its full description was copied; otherwise the
// contents of font should not be used.
bool PreviewFont(HWND dialog, int labelId, LOGFONTW& font) {
  HFONT handle = reinterpret_cast<HFONT>(SendDlgItemMessageW(dialog, labelId, WM_GETFONT, 0, 0));
  return handle != nullptr && GetObjectW(handle, sizeof font, &font) == sizeof font;
}

// One entry per preset in table order, null where a label reports no font. These are the handles
// themselves, not copies, so they must not be deleted by the caller.
std::vector<HFONT> PreviewFonts(HWND dialog) {
  std::vector<HFONT> fonts;
  for (const PresetControls& c : kControls)
    fonts.push_back(reinterpret_cast<HFONT>(SendDlgItemMessageW(dialog, c.preview, WM_GETFONT, 0, 0)));
  return fonts;
}

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

int FocusedId(HWND dialog) {
  HWND focus = GetFocus();
  // Returns 0 if the focus is nowhere or outside the dialog. Knowing that the focus is a
  // descendant also guarantees that the climb through the parents below reaches the dialog.
  if (focus == nullptr || !IsChild(dialog, focus)) return 0;
  // A face box's edit field is a child of the box.
  while (GetParent(focus) != dialog) focus = GetParent(focus);
  return GetDlgCtrlID(focus);
}

void PressKey(UINT vk) {
  HWND target = GetFocus();
  const UINT scan = MapVirtualKeyW(vk, 0 /* MAPVK_VK_TO_VSC */);
  // Posted rather than sent, so the keys pass through the message loop, where dialog keys such as
  // Tab are handled. The low word is the repeat count and the scan code starts at bit 16: Tab,
  // with scan code 0x0F, gives 0x000F0001. The release also sets bits 30 and 31, giving
  // 0xC00F0001.
  PostMessageW(target, WM_KEYDOWN, vk, 1 | (scan << 16));
  PostMessageW(target, WM_KEYUP, vk, 1 | (scan << 16) | (1u << 30) | (1u << 31));
  testhost::StandInHost::PumpMessages();
}

// Counts for the whole process, the test's own objects included, so only the difference between
// two calls tells anything.
GdiCount CountGdiObjects() { return {GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)}; }

void SettingsWindowTest::SetUp() {
  GLINTWORK_RUN_IN_OWN_PROCESS();
  testsupport::RemoveSettings();
  ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1) << "LoadLibrary error " << host.lastError;
  // Looked up after the load, since the action does not exist before the plug-in has registered
  // it.
  guiCommand = host.CommandIdOf("HFGW_GUI");
  ASSERT_NE(guiCommand, 0) << "HFGW_GUI is not registered";
}

void SettingsWindowTest::Toggle() {
  host.RunCommand(guiCommand);
  testhost::StandInHost::PumpMessages();
}

// Null if there is no such window. With several, it returns the first one enumerated, so use
// SettingsWindows() where the number matters.
HWND SettingsWindowTest::Window() const {
  const std::vector<HWND> windows = SettingsWindows();
  return windows.empty() ? nullptr : windows.front();
}

}  // namespace uitest
