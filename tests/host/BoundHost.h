#pragma once
// The stand-in host bound straight into the plug-in's HostApi, for tests that
// link the plug-in's code instead of loading the DLL. Each one binds the code
// as a fresh load would find it: nothing registered, the factory settings.
#include "PluginState.h"
#include "StandInHost.h"
#include "host/HostApi.h"

class BoundHost : public testhost::StandInHost {
 public:
  BoundHost() {
    testsupport::ResetPluginState();
    FillRecord();
    BindHostFunctions(record().lookupFunction);
    HostApi.mainWindow = mainWindow();
    calls.clear();
  }

  // The calls of one kind and key, in order.
  std::vector<testhost::HostCall> Registrations(const std::string& key) const {
    std::vector<testhost::HostCall> out;
    for (const testhost::HostCall& c : calls)
      if (c.what == "register" && c.key == key) out.push_back(c);
    return out;
  }
};
