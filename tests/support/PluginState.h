#pragma once
// For tests that link the plug-in's code instead of loading the DLL: its
// process-wide state outlives each test, so a fixture puts it back first.
namespace testsupport {

// The plug-in's state as a freshly loaded module holds it before its entry
// runs: no host functions bound, no record registered and the id range empty,
// the factory settings in memory and published for the hook, no settings path,
// no font names listed.
void ResetPluginState();

}  // namespace testsupport
