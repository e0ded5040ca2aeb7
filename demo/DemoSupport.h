#pragma once
// Small pieces shared by the demo's two ways of running.
#include <windows.h>

#include <string>

#include "StandInHost.h"

namespace demo {

constexpr char kShowSettings[] = "HFGW_GUI";

// The action as the host lists it: its description, else its identifier.
std::string ShownName(const testhost::RegisteredAction& action);
// The registered action of that identifier, or null.
const testhost::RegisteredAction* FindAction(const testhost::StandInHost& host, const std::string& identifier);

// What GDI actually gave a window as its font: face and cell height.
struct UsedFont {
  std::string face;
  int height = 0;           // the text's height in pixels, as drawn
  int lfHeight = 0;  // of the font the window was given, after any substitution
};
UsedFont FontOf(HWND window);

// The screen's display scale, as "144 DPI (150 %)".
std::string ScreenScale();

// The visible dialog-class window owned by the host's main window that is not
// `except` (the settings window, once the plug-in opened it), or null.
HWND FindOwnedDialog(HWND owner, HWND except);

std::string Narrow(const std::wstring& text);

}  // namespace demo
