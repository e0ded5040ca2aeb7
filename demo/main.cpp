// Loads the plug-in into the stand-in host and prints what it registered.
#include <windows.h>

#include <cstdio>

#include "StandInHost.h"

int wmain() {
  testhost::StandInHost host;
  const int result = host.Load(GLINTWORK_DLL_FILE);
  std::printf("%ls: ReaperPluginEntry returned %d\n", GLINTWORK_DLL_FILE, result);
  if (result < 0) {
    std::printf("could not load the DLL (error %lu)\n", static_cast<unsigned long>(host.lastError));
    return 1;
  }
  for (const auto& call : host.calls) {
    if (call.what == "lookup") std::printf("  looked up %s\n", call.key.c_str());
    if (call.what == "registerByKey") std::printf("  handler \"%s\"\n", call.key.c_str());
  }
  for (const auto& action : host.actions)
    std::printf("  action %-12s id %d  \"%s\"\n", action.identifier.c_str(), action.commandId,
                action.description.c_str());
  return result == 1 ? 0 : 1;
}
