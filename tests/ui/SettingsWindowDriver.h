#pragma once
// Drives the real plug-in's settings window in the stand-in host: opens it
// through its action, types into its controls and reads back what they and
// the settings file hold.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "BoxWatcher.h"
#include "StandInHost.h"

namespace uitest {

// One preset's controls (preset n is kPanels[n - 1]).
struct Panel {
  int chooser, height, width, weight, faceBox, reset, label;
};
extern const Panel kPanels[4];

constexpr int kSave = 1032;
constexpr int kApply = 1099;
constexpr int kCancel = IDCANCEL;
constexpr int kNormalButton = 1010;
constexpr int kAllowlistButton = 1008;
constexpr int kBlocklistButton = 1009;

// A preset or the active font as the settings file holds it.
struct FileFont {
  int32_t height, width, weight;
  std::string face;
  bool operator==(const FileFont&) const = default;
};
void PrintTo(const FileFont& f, std::ostream* os);

// The settings file, read key by key with the profile functions.
FileFont FilePreset(int n);
FileFont FileActiveFont();
int32_t FileMode();
// Writes a settings file before the plug-in loads (folders included).
void WriteSettings(const std::string& content);
// A settings file with the given presets, the mode (Normal unless given) and
// the active font (0/0/0 "MS Shell Dlg" unless given).
std::string SettingsWith(const FileFont (&presets)[4], int32_t mode = 0,
                         const FileFont& active = {0, 0, 0, "MS Shell Dlg"});
// Four presets of a face that every test prefix has, with numbers apart from
// the factory ones.
extern const FileFont kTahomaPresets[4];

class SettingsCommandsTest : public ::testing::Test {
 protected:
  // Each case starts with no settings file; a case may write one before Load().
  void SetUp() override;
  void TearDown() override;

  void Load();
  void RunAction(const std::string& identifier);
  // Runs "Show Font Settings GUI" and returns the window it showed.
  HWND OpenWindow();
  // A settings file with these presets, the plug-in loaded, the window open.
  HWND OpenWindowWith(const FileFont (&presets)[4]);
  bool WindowOpen() const { return window_ != nullptr && IsWindow(window_); }
  HWND window() const { return window_; }
  HWND Control(int id) const { return GetDlgItem(window_, id); }

  // WM_SETTEXT, as typing into the control ends: number fields send EN_CHANGE.
  void Type(int id, const std::string& text);
  std::string Text(int id) const;
  // Selects an item of a face box and notifies as the control does on a choice.
  void Choose(int faceBox, int index);
  std::string ItemText(int faceBox, int index) const;
  int ItemCount(int faceBox) const;
  int FindExact(int faceBox, const std::string& face) const;
  // A click of a push button or a radio button.
  void Click(int id);
  void SendCommand(int id, int notification);

  HFONT PreviewHandle(int label) const;
  LOGFONTW PreviewFont(int label) const;

  testhost::StandInHost host;
  HWND window_ = nullptr;
};

// WM_DPICHANGED as the system sends it when the window's screen changes scale
// or the window moves to a screen of another: the new DPI in both halves of
// wParam, the rectangle it suggests for the window in lParam. (Wine gives
// every screen the prefix's DPI and never sends it: the tests do.)
void SendDpiChanged(HWND window, int dpi, RECT suggested);

// Strings of both widths for comparisons.
std::wstring Wide(const std::string& text);
std::string Narrow(const WCHAR* text);

// A responder for message boxes only: the settings window itself is a
// dialog-class window as well and must be left alone.
bool IsMessageBox(const testsupport::SeenBox& box);

}  // namespace uitest
