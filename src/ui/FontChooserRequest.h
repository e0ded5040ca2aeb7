#pragma once
// What the settings window gives the font chooser for a preset, and the
// preset it takes from the chooser's answer. The chooser turns pixels into
// points at one DPI, the screen's as GDI reports it to the calling thread,
// whichever screen the settings window is on; the window uses that DPI both
// ways, so that a preset shows the same size in points wherever the window
// is. The chooser knows whole points, regular and bold, its own list of
// faces and no widths: an answer that shows as what it was given is the
// preset unchanged.
#include <windows.h>

#include "settings/FontSettings.h"

// The DPI at which the chooser measures points.
int FontChooserDpi();

// The chooser's start for a preset: its size in whole points (as stored, at
// 96 DPI) as a height at `dpi`, its width at `dpi`, its weight, and its face
// cut to 31 characters. The standard dialog face, which the chooser does not
// list, is given as the face GDI makes of it.
LOGFONTA FontChooserRequest(const FontSpec& preset, int dpi);

// What the chooser's answer to `request` (made for `preset` at `dpi`) makes
// of the preset: the preset as it was when the answer shows as the request
// did (the same face, size in whole points and style); otherwise the answer's
// height and width as stored (at 96 DPI), its weight and its face.
FontSpec PresetFromFontChooser(const FontSpec& preset, const LOGFONTA& request, const LOGFONTA& answer, int dpi);
