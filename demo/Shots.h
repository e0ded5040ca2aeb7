#pragma once
#include <string>

namespace demo {

// The headless demo: pictures of the host dialog before the plug-in is loaded,
// after "Set Font to #2" and "#3", and of the settings window, written as BMP
// files into the folder. Prints one line per picture and per thing it could
// not show (see Shots.cpp). Returns 0 when the run itself worked.
int RunShots(const std::wstring& folder);

}  // namespace demo
