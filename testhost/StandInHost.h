#pragma once
// A stand-in for the host application: it fills the entry record with a real
// hidden main window, serves the host functions by name, hands out command ids,
// keeps what the plug-in registers and records every call the plug-in makes.
// It loads the real plug-in DLL and calls its export, as the host does.
//
// The host's side is declared here on its own, from the host's documented
// interface, so that a layout mistake in the plug-in cannot hide behind a
// header shared by both sides.
#include <windows.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace testhost {

struct HostEntryRecord {
  int32_t hostVersion;
  HWND mainWindow;
  int (*registerByKey)(const char* key, void* payload);
  void* (*lookupFunction)(const char* name);
};

// What "gaccel" carries: ACCEL at offset 0, then the description pointer.
struct AccelRegister {
  ACCEL accel;
  const char* description;
};

struct CustomActionPayload {
  int32_t section;
  const char* identifier;
  const char* description;
  void* reserved;
};

using HookCommandFn = bool (*)(int command, int flag);
using ToggleActionFn = int (*)(int command);
using EntryFn = int (*)(HINSTANCE instance, HostEntryRecord* info);

// One call the plug-in made into the host, in order.
struct HostCall {
  std::string what;     // "lookup", "register", "registerByKey", "Undo_BeginBlock", ...
  std::string key;      // function name, registration key
  std::string text;     // identifier, description (copied at the time of the call)
  int32_t number = 0;   // undo flags, id handed out, result given
  const void* payload = nullptr;
};

struct RegisteredAction {
  std::string identifier;
  int commandId = 0;                      // as handed out for "command_id"
  const AccelRegister* accel = nullptr;   // as given with "gaccel"
  std::string description;                // read from accel at registration
};

class StandInHost {
 public:
  static constexpr int kFirstCommandId = 40001;

  StandInHost();
  ~StandInHost();
  StandInHost(const StandInHost&) = delete;
  StandInHost& operator=(const StandInHost&) = delete;

  // The host that the C callbacks talk to: the most recently constructed one.
  static StandInHost& Current();

  // Behaviour switches, set before Load.
  int32_t version = 0x20E;
  bool provideLookup = true;
  std::set<std::string> missingFunctions;   // lookups that answer null
  std::set<std::string> refusedKeys;        // plugin_register keys that answer 0
  int nextCommandId = kFirstCommandId;

  // Loads the DLL (path relative to the test program's folder unless absolute)
  // and calls its entry with a fresh record. Returns the entry's result, or -1
  // when the DLL or its export cannot be found (lastError tells why). A started
  // DLL stays for the life of the process (its font hook pins it), so a test
  // that loads it runs its case in a process of its own (OwnProcess.h).
  int Load(const std::wstring& dllName);
  // Calls the entry again with a null record, as the host does at unload.
  int CallEntryWithNull();
  // Calls the entry of the loaded module with the record as it stands.
  int CallEntry();
  // Fills the entry record from the switches as a load does, without loading
  // anything: for tests that link the plug-in's code and bind it themselves.
  void FillRecord();
  // What the host does when it quits: the null-record call, then FreeLibrary.
  // Returns whether the module is still mapped afterwards (a pinned module is).
  bool Unload();

  HMODULE module() const { return module_; }
  HWND mainWindow() const { return mainWindow_; }
  HostEntryRecord& record() { return record_; }

  // Runs a command through the plug-in's "hookcommand" handler; false when the
  // handler is missing or refused the id.
  bool RunCommand(int commandId);
  int ToggleState(int commandId);
  // The id handed out for an identifier, 0 if none.
  int CommandIdOf(const std::string& identifier) const;

  HookCommandFn hookCommand = nullptr;
  ToggleActionFn toggleAction = nullptr;
  std::vector<HostCall> calls;
  std::vector<RegisteredAction> actions;
  std::vector<CustomActionPayload> customActions;
  DWORD lastError = 0;

  // Calls recorded of one kind, in order.
  std::vector<HostCall> CallsOf(const std::string& what) const;
  // Names asked through lookupFunction, in order.
  std::vector<std::string> LookedUpNames() const;

  // Pumps the calling thread's messages until none is left.
  static void PumpMessages();

 private:
  static int RegisterByKey(const char* key, void* payload);
  static void* LookupFunction(const char* name);
  static int PluginRegister(const char* key, void* payload);
  static void UndoBeginBlock();
  static void UndoEndBlock(const char* description, int32_t flags);
  static void UndoOnStateChange(const char* description);

  HostEntryRecord record_{};
  HWND mainWindow_ = nullptr;
  HMODULE module_ = nullptr;
  StandInHost* previous_ = nullptr;
};

// The folder of the running program, with a trailing backslash.
std::wstring ProgramFolder();

}  // namespace testhost
