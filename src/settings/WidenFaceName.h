#pragma once
#include <string>

// A narrow face name (ANSI code page) as UTF-16. Bytes 0x00 to 0x7F become one
// unit each; other bytes go through the process's ANSI code page. The plug-in's
// one ANSI-to-UTF-16 conversion: the active font's record for GDI, the settings
// window's previews and the faces the settings file writes all use it.
std::wstring WidenFaceName(const std::string& face);
