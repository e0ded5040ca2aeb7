/*
 * Builds one dialog template in memory and opens it modeless or modally. TemplateWriter lays out
 * the header and items as a run of words, and HostDialogTemplate keeps the finished result for
 * both ways of opening. The creation parameter, 0 or 1, travels through WM_INITDIALOG into
 * DWLP_USER, where the OK and Cancel path reads it to choose how the dialog is closed.
 */
#include "HostDialog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testhost {
namespace {

// Predefined control classes as template atoms.
constexpr WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082, kListBox = 0x0083;

constexpr int kListId = 1100;
constexpr DWORD kDialogStyle = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// Builds a DLGTEMPLATE (the plain form) word by word.
class TemplateWriter {
 public:
  TemplateWriter(DWORD style, int x, int y, int cx, int cy, const wchar_t* caption, WORD points,
                 const wchar_t* face) {
    Dword(style);
    Dword(0);                       // extended style
    // Kept as an index, since words_ may move its storage as it grows and a pointer would dangle.
    countAt_ = words_.size();
    Word(0);                        // number of items, patched as they come
    Word(static_cast<WORD>(x));
    Word(static_cast<WORD>(y));
    Word(static_cast<WORD>(cx));
    Word(static_cast<WORD>(cy));
    Word(0);                        // no menu
    Word(0);                        // the standard dialog class
    Text(caption);
    Word(points);
    Text(face);
  }

  void Item(WORD atom, int id, const wchar_t* text, int x, int y, int cx, int cy, DWORD style) {
    // The header fills 42 words, the first label 26 and the first edit field 13, so the second
    // label would start at word 81 and gets one padding word.
    if (words_.size() % 2 != 0) Word(0);  // items start on a DWORD boundary
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(0);
    Word(static_cast<WORD>(x));
    Word(static_cast<WORD>(y));
    Word(static_cast<WORD>(cx));
    Word(static_cast<WORD>(cy));
    Word(static_cast<WORD>(id));
    // 0xFFFF says that the class follows as an atom; otherwise a class name would stand here as
    // text.
    Word(0xFFFF);
    Word(atom);
    Text(text);
    Word(0);                        // no creation data
    ++words_[countAt_];
  }

  // Points into words_, so it holds only while the writer lives and gets no further items.
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void Word(WORD w) { words_.push_back(w); }
  void Dword(DWORD d) {
    Word(LOWORD(d));
    Word(HIWORD(d));
  }
  void Text(const wchar_t* s) {
    for (; *s != 0; ++s) Word(static_cast<WORD>(*s));
    Word(0);
  }

  std::vector<WORD> words_;
  size_t countAt_ = 0;
};

const TemplateWriter& HostDialogTemplate() {
  static const TemplateWriter t = [] {
    TemplateWriter w(kDialogStyle, 0, 0, kHostDialogWidth,
                     kHostDialogHeight, kHostDialogCaption, 8, L"MS Shell Dlg");
    const wchar_t* labels[kHostDialogLabelRows] = {L"Project name:", L"Author:", L"Tempo (BPM):",
                                                   L"Sample rate:"};
    for (int row = 0; row < kHostDialogLabelRows; ++row) {
      // Rows start at 9, 27, 45 and 63; fields 13 units high leave a gap of 5 between them.
      const int y = 9 + row * 18;
      w.Item(kStatic, 1011 + row, labels[row], kHostDialogLabelLeft, y + 2, kHostDialogLabelRight - kHostDialogLabelLeft,
             10, SS_LEFT);
      w.Item(kEdit, 1001 + row, L"", 72, y, 161, 13, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL);
    }
    w.Item(kStatic, 1015, L"Recent projects:", kHostDialogLabelLeft, 84, 120, 10, SS_LEFT);
    w.Item(kListBox, kListId, L"", 7, 96, 226, 44, WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT);
    w.Item(kButton, IDOK, L"OK", 73, 148, 50, 15, WS_TABSTOP | BS_DEFPUSHBUTTON);
    w.Item(kButton, IDCANCEL, L"Cancel", 128, 148, 50, 15, WS_TABSTOP | BS_PUSHBUTTON);
    w.Item(kButton, 1200, L"Apply", 183, 148, 50, 15, WS_TABSTOP | BS_PUSHBUTTON);
    return w;
  }();
  return t;
}

void Fill(HWND dialog) {
  SetDlgItemTextW(dialog, 1001, L"Evening session");
  SetDlgItemTextW(dialog, 1002, L"Harrowfen");
  SetDlgItemTextW(dialog, 1003, L"120.000");
  SetDlgItemTextW(dialog, 1004, L"48000 Hz");
  const wchar_t* recent[] = {L"Evening session.rpp", L"Drum takes, Tuesday.rpp", L"Mixdown (final).rpp",
                             L"Voice-over, episode 12.rpp"};
  for (const wchar_t* r : recent) SendDlgItemMessageW(dialog, kListId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r));
}

INT_PTR CALLBACK HostDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // lParam tells whether the dialog runs modally, stored for the close path.
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      Fill(dialog);
      // TRUE lets the dialog manager set the initial focus itself.
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDOK || id == IDCANCEL) {
        // EndDialog makes the modal loop return and the dialog go away; a modeless dialog has no
        // such loop and must be destroyed directly.
        if (GetWindowLongPtrW(dialog, DWLP_USER) != 0)
          EndDialog(dialog, id);
        else
          DestroyWindow(dialog);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

POINT HostDialogClientOffset() {
  // The dialog manager gives DS_MODALFRAME dialogs the modal-frame extended style.
  RECT r{0, 0, 100, 100};
  // Growing a client rectangle to its window rectangle moves the left and top edges below zero, so
  // a left edge at -3 gives an offset of 3. DS_SETFONT describes the template, not the frame, and
  // is masked out.
  AdjustWindowRectEx(&r, kDialogStyle & ~DS_SETFONT, FALSE, WS_EX_DLGMODALFRAME);
  return POINT{-r.left, -r.top};
}

HWND CreateHostDialog(HWND owner) {
  HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), HostDialogTemplate().Get(), owner,
                                           HostDialogProc, 0);
  // The template has no WS_VISIBLE, and unlike the modal call this one does not show the dialog
  // itself.
  if (dialog != nullptr) ShowWindow(dialog, SW_SHOW);
  return dialog;
}

INT_PTR RunHostDialog(HWND owner) {
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), HostDialogTemplate().Get(), owner, HostDialogProc, 1);
}

}  // namespace testhost
