/*
 * Loads a plug-in DLL, hands its entry a record of host functions and logs what the plug-in does
 * with them. The callbacks in that record are plain C functions without a context argument, so
 * they find their object through g_current, and a StandInHost must exist before the plug-in calls
 * in. Handlers given to RegisterByKey are kept for RunCommand and ToggleState to call back, while
 * PluginRegister hands out ids and fills the action lists. Every callback appends to calls, which
 * CallsOf and LookedUpNames filter.
 */
#include "StandInHost.h"

#include <stdexcept>

namespace testhost {
namespace {

// Hosts form a stack through previous_: each constructor puts itself on top and each destructor
// restores the one below, so they must be destroyed in reverse order.
StandInHost* g_current = nullptr;

const wchar_t kMainWindowClass[] = L"GlintworkStandInHostMain";

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterMainWindowClass() {
  // A window class can be registered only once per module, and later hosts reuse it.
  static bool registered = false;
  if (registered) return;
  WNDCLASSW wc{};
  wc.lpfnWndProc = MainWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kMainWindowClass;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  RegisterClassW(&wc);
  registered = true;
}

}  // namespace

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  size_t slash = folder.find_last_of(L"\\/");
  // The slash is kept so that a file name can be appended directly; without any slash the result
  // is empty.
  return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}

StandInHost::StandInHost() : previous_(g_current) {
  RegisterMainWindowClass();
  mainWindow_ = CreateWindowExW(0, kMainWindowClass, L"Stand-in host", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 640, 480, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  // Throwing before g_current is set leaves the former host current, since no destructor runs for
  // a half-built object.
  if (mainWindow_ == nullptr) throw std::runtime_error("stand-in host: no main window");
  g_current = this;
}

StandInHost::~StandInHost() {
  // DefWindowProcW destroys the window on WM_CLOSE, so it may be gone already.
  if (IsWindow(mainWindow_)) DestroyWindow(mainWindow_);
  g_current = previous_;
}

StandInHost& StandInHost::Current() {
  if (g_current == nullptr) throw std::logic_error("no stand-in host");
  return *g_current;
}

int StandInHost::Load(const std::wstring& dllName) {
  std::wstring path = dllName;
  // A colon in second place (C:\a.dll) or a leading backslash counts as absolute; a.dll is looked
  // for beside the program.
  const bool absolute = path.size() > 1 && (path[1] == L':' || path[0] == L'\\');
  if (!absolute) path = ProgramFolder() + path;
  module_ = LoadLibraryW(path.c_str());
  if (module_ == nullptr) {
    lastError = GetLastError();
    return -1;
  }
  return CallEntry();
}

int StandInHost::CallEntry() {
  auto entry = reinterpret_cast<EntryFn>(reinterpret_cast<void*>(GetProcAddress(module_, "ReaperPluginEntry")));
  if (entry == nullptr) {
    lastError = GetLastError();
    return -1;
  }
  FillRecord();
  return entry(module_, &record_);
}

void StandInHost::FillRecord() {
  record_.hostVersion = version;
  record_.mainWindow = mainWindow_;
  record_.registerByKey = &StandInHost::RegisterByKey;
  // With provideLookup off, the plug-in meets a host that offers no lookup at all, not one whose
  // lookups fail.
  record_.lookupFunction = provideLookup ? &StandInHost::LookupFunction : nullptr;
}

int StandInHost::CallEntryWithNull() {
  auto entry = reinterpret_cast<EntryFn>(reinterpret_cast<void*>(GetProcAddress(module_, "ReaperPluginEntry")));
  return entry == nullptr ? -1 : entry(module_, nullptr);
}

bool StandInHost::Unload() {
  // The path is read while the module is surely loaded, because the check after FreeLibrary needs
  // it.
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(module_, path, MAX_PATH);
  CallEntryWithNull();
  FreeLibrary(module_);
  HMODULE still = nullptr;
  // The flag keeps this query from adding a reference, which would itself hold the module in
  // memory.
  const bool mapped =
      GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, path, &still) && still != nullptr;
  if (!mapped) module_ = nullptr;
  return mapped;
}

bool StandInHost::RunCommand(int commandId) {
  return hookCommand != nullptr && hookCommand(commandId, 0);
}

int StandInHost::ToggleState(int commandId) { return toggleAction == nullptr ? -1 : toggleAction(commandId); }

int StandInHost::CommandIdOf(const std::string& identifier) const {
  for (const RegisteredAction& a : actions)
    if (a.identifier == identifier) return a.commandId;
  // 0 can mean "none" because ids count up from kFirstCommandId.
  return 0;
}

std::vector<HostCall> StandInHost::CallsOf(const std::string& what) const {
  std::vector<HostCall> out;
  for (const HostCall& c : calls)
    if (c.what == what) out.push_back(c);
  return out;
}

std::vector<std::string> StandInHost::LookedUpNames() const {
  std::vector<std::string> names;
  for (const HostCall& c : calls)
    if (c.what == "lookup") names.push_back(c.key);
  return names;
}

void StandInHost::PumpMessages() {
  MSG msg;
  // Handlers may post further messages, and these are pumped too. A WM_QUIT is removed without
  // ending the loop.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

int StandInHost::RegisterByKey(const char* key, void* payload) {
  StandInHost& host = Current();
  const std::string k = key != nullptr ? key : "";
  // Every key is recorded and answered with 1; only the two below have a further effect, and a
  // later handler replaces the earlier one.
  host.calls.push_back({"registerByKey", k, "", 0, payload});
  if (k == "hookcommand") host.hookCommand = reinterpret_cast<HookCommandFn>(payload);
  if (k == "toggleaction") host.toggleAction = reinterpret_cast<ToggleActionFn>(payload);
  return 1;
}

void* StandInHost::LookupFunction(const char* name) {
  StandInHost& host = Current();
  const std::string n = name != nullptr ? name : "";
  // Recorded before the name is judged, so names answered with null show up in LookedUpNames too.
  host.calls.push_back({"lookup", n, "", 0, nullptr});
  if (host.missingFunctions.count(n) != 0) return nullptr;
  if (n == "plugin_register") return reinterpret_cast<void*>(&StandInHost::PluginRegister);
  if (n == "Undo_BeginBlock") return reinterpret_cast<void*>(&StandInHost::UndoBeginBlock);
  if (n == "Undo_EndBlock") return reinterpret_cast<void*>(&StandInHost::UndoEndBlock);
  if (n == "Undo_OnStateChange") return reinterpret_cast<void*>(&StandInHost::UndoOnStateChange);
  return nullptr;
}

int StandInHost::PluginRegister(const char* key, void* payload) {
  StandInHost& host = Current();
  const std::string k = key != nullptr ? key : "";
  // Filled in along the way and stored at the end, so a refused call is logged as well, with the
  // result 0.
  HostCall call{"register", k, "", 0, payload};
  const bool refused = host.refusedKeys.count(k) != 0;
  int result = 0;
  if (k == "command_id") {
    call.text = payload != nullptr ? static_cast<const char*>(payload) : "";
    if (!refused) {
      // The host hands the same id to the same identifier.
      result = host.CommandIdOf(call.text);
      // The first new identifier gets 40001 and the next 40002; asking for the first again gives
      // 40001 and adds no action.
      if (result == 0) {
        result = host.nextCommandId++;
        host.actions.push_back({call.text, result, nullptr, ""});
      }
    }
  } else if (k == "gaccel") {
    auto* accel = static_cast<const AccelRegister*>(payload);
    call.text = accel != nullptr && accel->description != nullptr ? accel->description : "";
    if (!refused && accel != nullptr) {
      result = 1;
      // ACCEL holds the command in 16 bits, so only the low half of the id is compared: 40001
      // matches directly, and 105537 would match the same cmd. The payload pointer is kept, so it
      // must outlive its use here, while the description is copied.
      for (RegisteredAction& a : host.actions)
        if (a.commandId != 0 && (a.commandId & 0xFFFF) == accel->accel.cmd) {
          a.accel = accel;
          a.description = call.text;
        }
    }
  } else if (k == "custom_action") {
    auto* info = static_cast<const CustomActionPayload*>(payload);
    if (info != nullptr) {
      // Only the struct is copied; its strings still belong to the plug-in. The entry is kept even
      // when the key is refused, and each accepted call takes a new id, repeated identifiers
      // included.
      host.customActions.push_back(*info);
      call.text = info->identifier != nullptr ? info->identifier : "";
      if (!refused) result = host.nextCommandId++;
    }
  } else {
    result = refused ? 0 : 1;
  }
  call.number = result;
  host.calls.push_back(call);
  return result;
}

void StandInHost::UndoBeginBlock() { Current().calls.push_back({"Undo_BeginBlock", "", "", 0, nullptr}); }

// The flags go into number, so a test can check them next to the description.
void StandInHost::UndoEndBlock(const char* description, int32_t flags) {
  Current().calls.push_back({"Undo_EndBlock", "", description != nullptr ? description : "", flags, nullptr});
}

void StandInHost::UndoOnStateChange(const char* description) {
  Current().calls.push_back({"Undo_OnStateChange", "", description != nullptr ? description : "", 0, nullptr});
}

}  // namespace testhost
