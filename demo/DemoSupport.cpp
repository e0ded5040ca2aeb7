/*
 * Answers questions about registered actions, fonts and windows for the demo, and keeps no state
 * between calls. Device contexts are released before returning, and the dialog search carries both
 * its criteria and its result in one struct on the caller's stack.
 */
#include "DemoSupport.h"

namespace demo {

std::string ShownName(const testhost::RegisteredAction& action) {
  return action.description.empty() ? action.identifier : action.description;
}

const testhost::RegisteredAction* FindAction(const testhost::StandInHost& host, const std::string& identifier) {
  // An entry with command id 0 is passed over even if its identifier matches. The result points
  // into host.actions, so it holds only while that element stays in place.
  for (const testhost::RegisteredAction& a : host.actions)
    if (a.identifier == identifier && a.commandId != 0) return &a;
  return nullptr;
}

UsedFont FontOf(HWND window) {
  UsedFont used;
  // Null means the window uses the system font; nothing is then selected, the DC's default font is
  // measured and lfHeight stays 0.
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  HDC dc = GetDC(window);
  if (dc == nullptr) return used;
  HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  TEXTMETRICW metrics{};
  if (GetTextMetricsW(dc, &metrics)) used.height = metrics.tmHeight;
  LOGFONTW asked{};
  if (font != nullptr && GetObjectW(font, sizeof asked, &asked) == sizeof asked) used.lfHeight = asked.lfHeight;
  used.face = Narrow(face);
  if (old != nullptr) SelectObject(dc, old);
  ReleaseDC(window, dc);
  return used;
}

std::string ScreenScale() {
  HDC screen = GetDC(nullptr);
  // 144 DPI gives 144 * 100 / 96 = 150 %; without a screen DC both numbers are 0.
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return std::to_string(dpi) + " DPI (" + std::to_string(MulDiv(dpi, 100, 96)) + " %)";
}

namespace {

struct OwnedSearch {
  HWND owner;
  HWND except;
  HWND found;
};

BOOL CALLBACK MatchOwned(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<OwnedSearch*>(lParam);
  wchar_t cls[16] = {};
  GetClassNameW(window, cls, 16);
  // #32770 is the system's dialog class. Returning FALSE ends the enumeration at the first match.
  if (window != search->except && IsWindowVisible(window) && GetWindow(window, GW_OWNER) == search->owner &&
      lstrcmpW(cls, L"#32770") == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND FindOwnedDialog(HWND owner, HWND except) {
  OwnedSearch search{owner, except, nullptr};
  // Only the calling thread's windows are enumerated, so call this on the thread that created the
  // dialog.
  EnumThreadWindows(GetCurrentThreadId(), MatchOwned, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  // The explicit length leaves out the terminator, so n counts text bytes only.
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace demo
