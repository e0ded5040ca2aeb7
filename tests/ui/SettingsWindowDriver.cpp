/*
 * Drives the plug-in's settings window with window messages and reads the outcome back from the
 * settings file. A test writes that file, loads the plug-in and opens the window by running its
 * action, in that order. Opening stores the handle in window_, which later commands and the
 * teardown use. Messages to controls are sent, not posted, so a helper returns only after the
 * window has handled them.
 */
#include "SettingsWindowDriver.h"

#include <sstream>
#include <vector>

#include "SettingsFiles.h"

namespace uitest {

// Preset n is row n - 1. The ids are positional, so their order must match the members of Panel.
const Panel kPanels[4] = {
    {1013, 1020, 1021, 1022, 1000, 1001, 1593},
    {1015, 1023, 1024, 1025, 1002, 1003, 1594},
    {1016, 1026, 1027, 1028, 1004, 1005, 1595},
    {1017, 1029, 1030, 1031, 1006, 1007, 1596},
};

void PrintTo(const FileFont& f, std::ostream* os) {
  *os << f.height << "/" << f.width << "/" << f.weight << "/\"" << f.face << "\"";
}

namespace {

// A missing key reads as -9999 or "<missing>", so a preset that was never written can't pass for
// one holding 0 or an empty face.
FileFont FileFontOf(const char* section) {
  const std::string file = testsupport::SettingsFile();
  char face[256] = {};
  GetPrivateProfileStringA(section, "Face", "<missing>", face, sizeof(face), file.c_str());
  // The API returns UINT; the cast restores the sign of heights such as -20.
  return FileFont{int32_t(GetPrivateProfileIntA(section, "Height", -9999, file.c_str())),
                  int32_t(GetPrivateProfileIntA(section, "Width", -9999, file.c_str())),
                  int32_t(GetPrivateProfileIntA(section, "Weight", -9999, file.c_str())), face};
}

struct Search {
  HWND found = nullptr;
};

// Message boxes share the class #32770, hence the caption test as well. FALSE ends the enumeration
// at the first match.
BOOL CALLBACK FindSettingsWindow(HWND w, LPARAM lp) {
  char cls[64] = {}, caption[128] = {};
  GetClassNameA(w, cls, sizeof(cls));
  GetWindowTextA(w, caption, sizeof(caption));
  if (std::string(cls) == "#32770" && std::string(caption) == "Harrowfen's Glintwork" && IsWindowVisible(w)) {
    reinterpret_cast<Search*>(lp)->found = w;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

FileFont FilePreset(int n) { return FileFontOf(std::to_string(n).c_str()); }
FileFont FileActiveFont() { return FileFontOf("Default"); }
int32_t FileMode() {
  return int32_t(GetPrivateProfileIntA("Default", "Mode", -9999, testsupport::SettingsFile().c_str()));
}

// CreateDirectoryA makes one level at a time, so the outer folder comes first. Its failure on an
// existing folder is harmless and ignored.
void WriteSettings(const std::string& content) {
  CreateDirectoryA(testsupport::HarrowfenFolder().c_str(), nullptr);
  CreateDirectoryA(testsupport::GlintworkFolder().c_str(), nullptr);
  testsupport::WriteFile(testsupport::SettingsFile(), content);
}

// An empty face still writes "Face=", which reads back as "" and not as "<missing>".
std::string SettingsWith(const FileFont (&presets)[4], int32_t mode, const FileFont& active) {
  std::ostringstream out;
  out << "[Default]\r\nMode=" << mode << "\r\nHeight=" << active.height << "\r\nWidth=" << active.width
      << "\r\nWeight=" << active.weight << "\r\nFace=" << active.face << "\r\n";
  for (int n = 1; n <= 4; ++n) {
    const FileFont& p = presets[n - 1];
    out << "[" << n << "]\r\nHeight=" << p.height << "\r\nWidth=" << p.width << "\r\nWeight=" << p.weight
        << "\r\nFace=" << p.face << "\r\n";
  }
  return out.str();
}

void SendDpiChanged(HWND window, int dpi, RECT suggested) {
  SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

// With the file gone, a test that calls Load without WriteSettings gets the factory presets.
void SettingsCommandsTest::SetUp() { testsupport::RemoveSettings(); }

void SettingsCommandsTest::TearDown() {
  if (WindowOpen()) DestroyWindow(window_);
  testhost::StandInHost::PumpMessages();
}

// A failed ASSERT leaves only this function; the calling test runs on.
void SettingsCommandsTest::Load() { ASSERT_EQ(host.Load(GLINTWORK_DLL_FILE), 1) << "LoadLibrary error " << host.lastError; }

void SettingsCommandsTest::RunAction(const std::string& identifier) {
  const int id = host.CommandIdOf(identifier);
  ASSERT_NE(id, 0) << identifier << " is not registered";
  ASSERT_TRUE(host.RunCommand(id)) << identifier;
  testhost::StandInHost::PumpMessages();
}

const FileFont kTahomaPresets[4] = {
    {-20, 8, 400, "Tahoma"}, {-22, 9, 300, "Tahoma"}, {-24, 10, 500, "Tahoma"}, {-26, 11, 600, "Tahoma"}};

HWND SettingsCommandsTest::OpenWindowWith(const FileFont (&presets)[4]) {
  WriteSettings(SettingsWith(presets));
  Load();
  return OpenWindow();
}

// EXPECT is used because ASSERT can't leave a function that returns a value. On failure window_
// becomes null, so callers check WindowOpen before going on.
HWND SettingsCommandsTest::OpenWindow() {
  RunAction("HFGW_GUI");
  Search search;
  EnumThreadWindows(GetCurrentThreadId(), FindSettingsWindow, reinterpret_cast<LPARAM>(&search));
  window_ = search.found;
  EXPECT_NE(window_, nullptr) << "no settings window shown";
  return window_;
}

void SettingsCommandsTest::Type(int id, const std::string& text) {
  SendMessageA(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::string SettingsCommandsTest::Text(int id) const {
  HWND control = Control(id);
  // The length excludes the terminator; an empty control still gets two bytes.
  std::vector<char> buffer(GetWindowTextLengthA(control) + 2, '\0');
  GetWindowTextA(control, buffer.data(), int(buffer.size()));
  return buffer.data();
}

void SettingsCommandsTest::Choose(int faceBox, int index) {
  // CB_SETCURSEL does not notify; a choice in the list does.
  SendMessageA(Control(faceBox), CB_SETCURSEL, WPARAM(index), 0);
  SendCommand(faceBox, CBN_SELCHANGE);
}

// An index outside the list gives CB_ERR, which is negative, and so an empty string.
std::string SettingsCommandsTest::ItemText(int faceBox, int index) const {
  const LRESULT length = SendMessageA(Control(faceBox), CB_GETLBTEXTLEN, WPARAM(index), 0);
  if (length < 0) return "";
  std::vector<char> buffer(size_t(length) + 1, '\0');
  SendMessageA(Control(faceBox), CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(buffer.data()));
  return buffer.data();
}

int SettingsCommandsTest::ItemCount(int faceBox) const { return int(SendMessageA(Control(faceBox), CB_GETCOUNT, 0, 0)); }

// Starting at -1 searches the whole list. The match ignores case, so the item found may be spelled
// differently from `face`; the result is negative if there is none.
int SettingsCommandsTest::FindExact(int faceBox, const std::string& face) const {
  return int(SendMessageA(Control(faceBox), CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(face.c_str())));
}

// This blocks while the handler shows a message box, so a watcher that answers it must exist
// before the click.
void SettingsCommandsTest::Click(int id) { SendMessageA(Control(id), BM_CLICK, 0, 0); }

void SettingsCommandsTest::SendCommand(int id, int notification) {
  SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, notification), reinterpret_cast<LPARAM>(Control(id)));
}

// The handle still belongs to the window: callers must not delete it.
HFONT SettingsCommandsTest::PreviewHandle(int label) const {
  return reinterpret_cast<HFONT>(SendMessageA(Control(label), WM_GETFONT, 0, 0));
}

LOGFONTW SettingsCommandsTest::PreviewFont(int label) const {
  LOGFONTW font{};
  HFONT handle = PreviewHandle(label);
  EXPECT_NE(handle, nullptr) << "label " << label << " has no font";
  if (handle != nullptr) {
    EXPECT_EQ(GetObjectW(handle, sizeof(font), &font), int(sizeof(font)));
  }
  return font;
}

// Widens byte by byte, which is right for ASCII only.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Keeps the low byte of each unit, so it too suits ASCII only: 0x0141 would become "A".
std::string Narrow(const WCHAR* text) {
  std::string out;
  for (; *text != 0; ++text) out.push_back(char(*text));
  return out;
}

bool IsMessageBox(const testsupport::SeenBox& box) {
  // The settings window has a SAVE button; the font chooser is titled "Font".
  return GetDlgItem(box.window, kSave) == nullptr && box.caption != L"Font" && !box.text.empty();
}

}  // namespace uitest
