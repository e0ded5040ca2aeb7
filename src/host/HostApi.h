#pragma once
// What passes between the host and the plug-in at load, and what the plug-in
// keeps of it. Declared here from the host's documented behaviour.
#include <windows.h>

#include <cstdint>

// The host's entry record; read only. Natural alignment, fields in this order.
struct PluginInfo {
  int32_t hostVersion;  // only kHostVersion is accepted
  HWND mainWindow;
  int (*registerByKey)(const char* key, void* payload);
  void* (*lookupFunction)(const char* name);
};

constexpr int32_t kHostVersion = 0x20E;

using PluginRegisterFn = int (*)(const char* key, void* payload);
using UndoBeginBlockFn = void (*)();
using UndoEndBlockFn = void (*)(const char* description, int32_t flags);
using UndoOnStateChangeFn = void (*)(const char* description);

// Process-wide, written once during the load call of ReaperPluginEntry.
struct HostApiState {
  PluginRegisterFn plugin_register = nullptr;
  UndoBeginBlockFn Undo_BeginBlock = nullptr;
  UndoEndBlockFn Undo_EndBlock = nullptr;
  UndoOnStateChangeFn Undo_OnStateChange = nullptr;
  HWND mainWindow = nullptr;
  PluginInfo* info = nullptr;
  HINSTANCE moduleInstance = nullptr;
};

extern HostApiState HostApi;

// Looks up every host function of the table in order, storing each result as
// it comes (null included). Returns the number of functions the host lacked.
int BindHostFunctions(void* (*lookupFunction)(const char* name));
