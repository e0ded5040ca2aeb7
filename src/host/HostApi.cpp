/*
 * Looks up the host's functions by name and stores their addresses in HostApi, through which the
 * module then calls them. Start gives up unless the returned count of missing functions is 0.
 */
#include "host/HostApi.h"

HostApiState HostApi;

namespace {

struct HostFunction {
  void** destination;
  const char* name;
};

// Table order is lookup order; the empty pair ends it.
const HostFunction kHostFunctions[] = {
    {reinterpret_cast<void**>(&HostApi.plugin_register), "plugin_register"},
    {reinterpret_cast<void**>(&HostApi.Undo_BeginBlock), "Undo_BeginBlock"},
    {reinterpret_cast<void**>(&HostApi.Undo_EndBlock), "Undo_EndBlock"},
    {reinterpret_cast<void**>(&HostApi.Undo_OnStateChange), "Undo_OnStateChange"},
    {nullptr, nullptr},
};

}  // namespace

int BindHostFunctions(void* (*lookupFunction)(const char* name)) {
  int missing = 0;
  for (const HostFunction* f = kHostFunctions; f->destination != nullptr; ++f) {
    *f->destination = lookupFunction(f->name);
    // Counts on instead of stopping, so two unknown names give 2.
    if (*f->destination == nullptr) ++missing;
  }
  return missing;
}
