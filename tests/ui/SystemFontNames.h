#pragma once
// The system's own report of the installed fonts, for comparing with what
// the settings window offers.
#include <string>
#include <vector>

namespace uitest {

// Every full name EnumFontFamiliesExA reports for DEFAULT_CHARSET, in report
// order, duplicates and "@" names included.
std::vector<std::string> ReportedFullNames();
// The same without "@" names, each once, in bytewise order.
std::vector<std::string> OfferedFontNames();

}  // namespace uitest
