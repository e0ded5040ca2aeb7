/*
 * Operates the common font dialog by control id and window message, and works out values a test
 * compares with it, such as stored heights. OnTestThread is separate: it runs a function on the
 * thread that created the object, by sending a message to a message-only window.
 */
#include "FontChooserDriver.h"

#include <set>

namespace uitest {

bool IsFontChooser(const testsupport::SeenBox& box) {
  return box.caption == L"Font" && GetDlgItem(box.window, kChooserFaceList) != nullptr;
}

std::string ComboText(HWND dialog, int id) {
  char buffer[256] = {};
  GetWindowTextA(GetDlgItem(dialog, id), buffer, sizeof(buffer));
  return buffer;
}

std::string ComboItem(HWND combo, int index) {
  char buffer[256] = {};
  // The length leaves out the terminator, so 255 characters still fit; a longer item yields empty
  // text, and so does an index out of range.
  if (SendMessageA(combo, CB_GETLBTEXTLEN, WPARAM(index), 0) < LRESULT(sizeof(buffer)))
    SendMessageA(combo, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

void Pick(HWND chooser, int id, int index) {
  HWND combo = GetDlgItem(chooser, id);
  SendMessageA(combo, CB_SETCURSEL, WPARAM(index), 0);
  // CB_SETCURSEL sends no notification, so the dialog is told by hand, as after a user's choice.
  SendMessageA(chooser, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

void PickStyleAndSize(HWND chooser, const char* points) {
  Pick(chooser, kChooserStyleList, 0);
  HWND sizes = GetDlgItem(chooser, kChooserSizeList);
  const LRESULT size = SendMessageA(sizes, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(points));
  if (size >= 0)
    Pick(chooser, kChooserSizeList, int(size));
  else
    SetWindowTextA(sizes, points);
}

namespace {

int CALLBACK NoteTrueTypeFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM faces) {
  // Faces starting with @ are the vertical variants. A face can be reported once per character
  // set, and the set keeps one of each.
  if ((type & TRUETYPE_FONTTYPE) != 0 && font->lfFaceName[0] != '@')
    reinterpret_cast<std::set<std::string>*>(faces)->insert(font->lfFaceName);
  return 1;
}

// The scalable faces the system reports, as the chooser lists them.
std::set<std::string> TrueTypeFaces() {
  std::set<std::string> faces;
  LOGFONTA query{};
  query.lfCharSet = DEFAULT_CHARSET;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExA(screen, &query, NoteTrueTypeFace, reinterpret_cast<LPARAM>(&faces), 0);
  ReleaseDC(nullptr, screen);
  return faces;
}

constexpr UINT kRunWork = WM_APP + 1;
const wchar_t kOnTestThreadClass[] = L"GlintworkTestsOnTestThread";

LRESULT CALLBACK OnTestThreadProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunWork) {
    (*reinterpret_cast<const std::function<void()>*>(lParam))();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

int32_t StoredHeightOfPoints(int points) {
  const int dpi = ScreenDpi();
  // Rounds twice, to whole pixels at the screen's DPI and then to 96: 10 points at 144 DPI are 20
  // pixels, and -20 becomes -13.33, stored as -13.
  return MulDiv(-MulDiv(points, dpi, 72), 96, dpi);
}

std::string ChooserStartFace() {
  const std::set<std::string> faces = TrueTypeFaces();
  for (const char* face : {"DejaVu Serif", "Times New Roman"})
    if (faces.count(face) != 0) return face;
  return faces.empty() ? "DejaVu Serif" : *faces.begin();
}

OnTestThread::OnTestThread() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = OnTestThreadProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kOnTestThreadClass;
  RegisterClassW(&wc);  // fails harmlessly when an earlier object registered it
  window_ = CreateWindowExW(0, kOnTestThreadClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

OnTestThread::~OnTestThread() {
  if (window_ != nullptr) DestroyWindow(window_);
}

void OnTestThread::Run(const std::function<void()>& work) const {
  // SendMessageW returns only after the window procedure has run the work, so the pointer to the
  // caller's function stays valid. A call from another thread waits until the window's thread
  // handles messages.
  SendMessageW(window_, kRunWork, 0, reinterpret_cast<LPARAM>(&work));
}

}  // namespace uitest
