#pragma once
// The real font chooser, driven from a helper thread (testsupport::BoxWatcher)
// while the plug-in's call of ChooseFontA blocks the test's own thread.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "BoxWatcher.h"

namespace uitest {

// The chooser's face, style and size lists.
constexpr int kChooserFaceList = 0x470;
constexpr int kChooserStyleList = 0x471;
constexpr int kChooserSizeList = 0x472;

// A box that the watcher saw is the font chooser (not a message box).
bool IsFontChooser(const testsupport::SeenBox& box);

// The text of one of a dialog's combo boxes, and one item of a combo box.
std::string ComboText(HWND dialog, int id);
std::string ComboItem(HWND combo, int index);
// Selects an item of one of the chooser's lists and tells the chooser, as a
// click in the list does.
void Pick(HWND chooser, int id, int index);
// Picks the first style and a size in points ("20") from the size list, or
// types it where the list lacks it.
void PickStyleAndSize(HWND chooser, const char* points);

// The screen's DPI (LOGPIXELSY), at which the chooser answers in pixels.
int ScreenDpi();
// The height that the chooser answers for a size in points, as a preset
// stores it: in pixels at 96 DPI.
int32_t StoredHeightOfPoints(int points);

// A scalable face that the chooser offers, so that it can start from it: Wine
// offers the Linux host's DejaVu fonts, Windows has Times New Roman; where
// neither is installed, any scalable face the system reports.
std::string ChooserStartFace();

// Runs work on the thread that makes this object, from any other thread, and
// waits for it: the test's thread serves it inside the chooser's own message
// loop, as it serves the user's clicks there.
class OnTestThread {
 public:
  OnTestThread();
  ~OnTestThread();
  OnTestThread(const OnTestThread&) = delete;
  OnTestThread& operator=(const OnTestThread&) = delete;

  void Run(const std::function<void()>& work) const;

 private:
  HWND window_ = nullptr;
};

}  // namespace uitest
