#pragma once
// Reading the settings window's fields.
#include <windows.h>

#include <cstdint>
#include <string>

// The control's whole text (empty when it has none or does not exist).
std::string ReadControlText(HWND control);
// The same for a control looked up by id in window.
std::string ReadControlText(HWND window, int controlId);
// True with the value stored when text is an optional "+" or "-" followed by
// one or more ASCII digits and nothing else, and its value fits in 32 bits;
// false with value untouched otherwise.
bool ParseWholeNumber(const std::string& text, int32_t& value);
// ParseWholeNumber of the field's text.
bool ReadWholeNumber(HWND field, int32_t& value);
// The same for a field looked up by id in window.
bool ReadWholeNumber(HWND window, int controlId, int32_t& value);
