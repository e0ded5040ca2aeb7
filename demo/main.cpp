// The demo host: loads the plug-in the way the host does and shows what it
// does to the host's dialogs.
//   glintwork_demo                  a window to click through (the default)
//   glintwork_demo --shots FOLDER   no one watching: takes pictures into FOLDER
#include <windows.h>

#include <cstdio>
#include <string>

#include "Interactive.h"
#include "Shots.h"

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == L"--shots") return demo::RunShots(argv[2]);
  if (argc == 1) return demo::RunInteractive();
  std::fprintf(stderr, "usage: glintwork_demo [--shots FOLDER]\n");
  return 2;
}
