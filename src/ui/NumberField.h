#pragma once
// Reading the settings window's fields.
#include <windows.h>

#include <cstdint>
#include <string>

// The control's whole text (empty when it has none or does not exist).
std::string ReadControlText(HWND window, int controlId);
// True with the value stored when the field holds a whole number that fits
// in 32 bits; false with value untouched otherwise.
bool ReadWholeNumber(HWND window, int controlId, int32_t& value);
