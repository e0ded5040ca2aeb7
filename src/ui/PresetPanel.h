#pragma once
// One preset's panel of the settings window: its three number fields, its
// face box and its preview label, through the handles the window holds.
#include <windows.h>

#include <cstdint>
#include <string>

#include "settings/FontSettings.h"
#include "ui/SettingsControls.h"

// Sets the panel's height, width and weight fields to the preset's values as
// signed decimal text, in that order, then shows its face in the face box.
// Each field's EN_CHANGE reaches the command handler while this runs.
void ShowPresetValues(const PresetControls& panel, const FontSpec& preset);
// Selects face in the face box; a face that the list lacks becomes the box's
// text instead, so that what the box shows is what SAVE and APPLY store.
void ShowPresetFace(HWND faceBox, const std::string& face);
// Sets face to the face box's text, or "MS Shell Dlg" when it has fewer than
// two characters.
void ReadPresetFace(HWND faceBox, std::string& face);
// The text of the item selected in the face box's list, for CBN_SELCHANGE,
// while the box's edit field still holds the text from before the choice; the
// box's text when no item is selected.
std::string SelectedFaceText(HWND faceBox);

// Creates a font for the preset values (heights and widths in pixels at
// 96 DPI) at the DPI of the controls' window and sets it on preset n's (1 to 4)
// preview label, deleting the label's previous preview font. The standard
// dialog font ("MS Shell Dlg" at -11 or 0) is asked for as a dialog at that
// DPI asks for it, so that the font hook gives it what such a dialog gets.
void PreviewPreset(const SettingsControls& controls, int n, int32_t height, int32_t width, int32_t weight,
                   std::string face);
// Each preset as FontSettings holds it, on its preview label.
void PreviewAllPresets(const SettingsControls& controls);
// Makes each preview again from the values it was last made from, at the
// window's DPI as it stands now: what the window shows and holds is unchanged.
void RedrawPreviews(const SettingsControls& controls);
// Takes the preview fonts off their labels and deletes them.
void DeletePreviewFonts(const SettingsControls& controls);
