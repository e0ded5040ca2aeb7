#pragma once
// A dialog typical of the host: labels, edit fields, a list and buttons, built
// from an in-memory template with DS_SETFONT "MS Shell Dlg" at 8 points, so
// that the dialog manager asks GDI for the standard dialog font exactly as the
// host's own dialogs do.
#include <windows.h>

namespace testhost {

constexpr wchar_t kHostDialogCaption[] = L"Project Settings";

// Layout of the dialog in dialog units. The label column sits alone on its
// rows, so a picture of it holds nothing but label text; dialog units follow
// the font, so the column keeps its share of the client width at any size.
constexpr int kHostDialogWidth = 240;
constexpr int kHostDialogHeight = 170;
constexpr int kHostDialogLabelLeft = 7;
constexpr int kHostDialogLabelRight = 67;
constexpr int kHostDialogLabelRows = 4;

// Where the dialog's client area starts in a picture of the whole window:
// the frame and caption that the dialog's styles give it.
POINT HostDialogClientOffset();

// Creates the dialog modeless and visible, owned by the given window. OK and
// Cancel destroy it. Returns null if the dialog manager refused the template.
HWND CreateHostDialog(HWND owner);
// Runs the dialog modally; returns IDOK or IDCANCEL (or -1 on failure).
INT_PTR RunHostDialog(HWND owner);

}  // namespace testhost
