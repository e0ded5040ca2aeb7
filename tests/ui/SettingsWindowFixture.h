#pragma once
// A stand-in host with the real DLL loaded, and the means to run its
// "Show Font Settings GUI" action and look at the window it makes.
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "StandInHost.h"

namespace uitest {

struct Preset {
  int height, width, weight;
  std::string face;
};
using Presets = std::array<Preset, 4>;

// The factory values, as a file would hold them.
Presets FactoryLike();

enum Mode { Normal = 0, Allowlist = 1, Blocklist = 2 };

struct PresetControls {
  int height, width, weight, face, preview;
};
inline constexpr PresetControls kControls[4] = {
    {1020, 1021, 1022, 1000, 1593},
    {1023, 1024, 1025, 1002, 1594},
    {1026, 1027, 1028, 1004, 1595},
    {1029, 1030, 1031, 1006, 1596},
};

// Writes the whole settings file (folders included); active is the font of
// section Default.
void WriteSettingsFile(int mode, const Presets& presets, const Preset& active = {0, 0, 0, "MS Shell Dlg"});

// Top-level dialogs of this thread captioned "Harrowfen's Glintwork".
std::vector<HWND> SettingsWindows();
inline int CountSettingsWindows() { return static_cast<int>(SettingsWindows().size()); }

std::string WindowText(HWND window);
std::string ItemText(HWND dialog, int id);
std::vector<std::string> ComboItems(HWND dialog, int id);
// The mode buttons (1010, 1008, 1009) that are checked, in that order.
std::vector<int> CheckedModes(HWND dialog);
bool PreviewFont(HWND dialog, int labelId, LOGFONTW& font);
std::vector<HFONT> PreviewFonts(HWND dialog);
std::wstring Wide(const std::string& ascii);

// The id of the dialog's control that holds the focus (a face box for its
// edit field), 0 when the focus is elsewhere.
int FocusedId(HWND dialog);
// Posts a key's down and up to the focused window and runs the host's loop,
// which never calls IsDialogMessage.
void PressKey(UINT vk);

// The process's GDI objects as Windows counts them. Wine answers 0, so tests
// also check each replaced font handle directly.
struct GdiCount {
  DWORD objects;
};
GdiCount CountGdiObjects();

class SettingsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Runs "Show Font Settings GUI" as the host does, then its message loop.
  void Toggle();
  HWND Window() const;

  testhost::StandInHost host;
  int guiCommand = 0;
};

}  // namespace uitest
