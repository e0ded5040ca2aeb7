// The module's only export and the only way in at load.
#include <windows.h>

#include "fonthook/FontHook.h"
#include "fonthook/ScreenChanges.h"
#include "host/ActionTable.h"
#include "host/Dispatch.h"
#include "host/HostApi.h"
#include "settings/SettingsFile.h"

namespace {

// The load itself; handlersRegistered is set as soon as the host holds the
// addresses of our handlers.
int Start(HINSTANCE instance, PluginInfo* info, bool& handlersRegistered) {
  if (info->hostVersion != kHostVersion) return 0;
  if (info->lookupFunction == nullptr) return 0;
  if (BindHostFunctions(info->lookupFunction) != 0) return 0;

  HostApi.mainWindow = info->mainWindow;
  HostApi.info = info;
  HostApi.moduleInstance = instance;

  handlersRegistered = true;
  info->registerByKey("toggleaction", reinterpret_cast<void*>(&OnToggleAction));
  info->registerByKey("hookcommand", reinterpret_cast<void*>(&OnHookCommand));

  // The file is written back at once so that it holds every key from now on.
  LoadAndWriteBackSettings();

  RegisterActions();

  // Last, so that the first font the hook judges meets the loaded settings,
  // and the actions exist even when the hook stays out.
  InstallFontHook();
  return 1;
}

}  // namespace

extern "C" int ReaperPluginEntry(HINSTANCE instance, PluginInfo* info) {
  // A null record is the host's unload call. The registrations stay, because
  // the host may still hold addresses of our records and handlers; settings
  // that still wait for the file get one last try, and their timer stops, and
  // the window that hears of changes of the screens ends, so that nothing of
  // ours runs once the host lets the library go.
  if (info == nullptr) {
    StopWatchingScreenChanges();
    try {
      FinishSettingsWork();
    } catch (...) {
    }
    return 0;
  }

  // No exception may unwind into the host. One (out of memory) ends the
  // start-up where it stood: settings loaded only in part register no action
  // that could save them over the file. Once the host holds our handlers we
  // are loaded, and they answer for whatever was registered.
  bool handlersRegistered = false;
  try {
    return Start(instance, info, handlersRegistered);
  } catch (...) {
    return handlersRegistered ? 1 : 0;
  }
}
