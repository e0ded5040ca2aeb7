#pragma once
// The operations behind "Set Font to #1".."#4" and "Reset Font Size".

// Makes preset n (1 to 4) the active font, remembers n, and saves.
void ApplyPreset(int n);
// Returns the active height, width and weight to 0 (GDI's defaults), forgets
// the last preset, and saves. The face stays.
void ResetFontSize();
