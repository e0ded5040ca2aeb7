#pragma once
// One preset's panel of the settings window: its three number fields, its
// face box and its preview label (ids in SettingsDialogIds.h).
#include <windows.h>

#include <cstdint>
#include <string>

#include "settings/FontSettings.h"

// Sets preset n's (1 to 4) height, width and weight fields to the values as
// signed decimal text, in that order, then shows its face in the face box.
// Each field's EN_CHANGE reaches the command handler while this runs.
void ShowPresetValues(HWND window, int n, const FontSpec& preset);
// Selects face in the face box; a face that the list lacks becomes the box's
// text instead, so that what the box shows is what SAVE and APPLY store.
void ShowPresetFace(HWND window, int faceBoxId, const std::string& face);
// Sets face to the face box's text, or "MS Shell Dlg" when it has fewer than
// two characters.
void ReadPresetFace(HWND window, int faceBoxId, std::string& face);
// The text of the item selected in the face box's list, for CBN_SELCHANGE,
// while the box's edit field still holds the text from before the choice; the
// box's text when no item is selected.
std::string SelectedFaceText(HWND window, int faceBoxId);

// Creates a font for the preset values and sets it on a preview label,
// deleting the label's previous preview font.
void PreviewPreset(HWND window, int labelId, int32_t height, int32_t width, int32_t weight, std::string face);
// Each preset as FontSettings holds it, on its preview label.
void PreviewAllPresets(HWND window);
// Takes the preview fonts off their labels and deletes them.
void DeletePreviewFonts(HWND window);
