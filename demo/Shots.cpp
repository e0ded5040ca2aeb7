// Output, one line each, for scripts/demo.sh to read:
//   SHOT <tab> file <tab> what the picture shows
//   NOTE <tab> something the run could not show, and why
#include "Shots.h"

#include <shlobj.h>
#include <windows.h>

#include <cstdio>

#include "BoxCloser.h"
#include "DemoSupport.h"
#include "HostDialog.h"
#include "Picture.h"
#include "StandInHost.h"

namespace demo {
namespace {

void Line(const char* kind, const std::string& a, const std::string& b = "") {
  if (b.empty())
    std::printf("%s\t%s\n", kind, a.c_str());
  else
    std::printf("%s\t%s\t%s\n", kind, a.c_str(), b.c_str());
  std::fflush(stdout);
}

void Settle() {
  for (int i = 0; i < 5; ++i) {
    testhost::StandInHost::PumpMessages();
    Sleep(20);
  }
}

// The run starts from the factory presets, so that the pictures show what a
// new user sees; the user's own settings file is put back afterwards.
class SettingsAside {
 public:
  SettingsAside() {
    char base[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, base))) return;
    folder_ = std::string(base) + "\\Harrowfen\\Glintwork";
    file_ = folder_ + "\\settings.ini";
    aside_ = file_ + ".before-demo";
    // A copy left aside by an interrupted run is the user's file, and the
    // file in its place the demo's: put the user's back before anything else.
    if (GetFileAttributesA(aside_.c_str()) != INVALID_FILE_ATTRIBUTES &&
        MoveFileExA(aside_.c_str(), file_.c_str(), MOVEFILE_REPLACE_EXISTING) == FALSE) {
      file_.clear();  // leave both alone rather than lose one
      return;
    }
    moved_ = MoveFileExA(file_.c_str(), aside_.c_str(), 0) != FALSE;
  }
  ~SettingsAside() {
    if (file_.empty()) return;
    DeleteFileA(file_.c_str());
    if (moved_) {
      MoveFileExA(aside_.c_str(), file_.c_str(), MOVEFILE_REPLACE_EXISTING);
    } else {
      // Leave no folders behind that the user did not have.
      RemoveDirectoryA(folder_.c_str());
      RemoveDirectoryA(folder_.substr(0, folder_.find_last_of('\\')).c_str());
    }
  }

 private:
  std::string folder_, file_, aside_;
  bool moved_ = false;
};

class Photographer {
 public:
  Photographer(const std::wstring& folder, HWND owner) : folder_(folder), owner_(owner) {}

  bool failed = false;

  bool Take(HWND window, const std::wstring& name, const std::string& what) {
    // Pictured as the window in use, so that every picture has the same caption colour.
    SetForegroundWindow(window);
    Settle();
    const testhost::Picture picture = testhost::CaptureWindow(window);
    const std::wstring file = name + L".bmp";
    if (picture.empty() || !testhost::WriteBmp(picture, folder_ + L"\\" + file)) {
      Line("NOTE", "could not write the picture " + Narrow(file));
      failed = true;
      return false;
    }
    Line("SHOT", Narrow(file), what);
    // Only what lies on the screen is drawn; the rest of the picture stays black.
    RECT r{};
    GetWindowRect(window, &r);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    if (r.left < 0 || r.top < 0 || r.right > screenWidth || r.bottom > screenHeight)
      Line("NOTE", Narrow(file) + ": the window (" + std::to_string(r.right - r.left) + "x" +
                       std::to_string(r.bottom - r.top) + ") does not fit the " + std::to_string(screenWidth) + "x" +
                       std::to_string(screenHeight) + " screen; the part outside it is black");
    return true;
  }

  // Opens the host dialog, takes its picture, closes it; returns its font.
  UsedFont HostDialog(const std::wstring& name, const std::string& what) {
    HWND dialog = testhost::CreateHostDialog(owner_);
    if (dialog == nullptr) {
      Line("NOTE", "the host dialog could not be created");
      failed = true;
      return {};
    }
    Settle();
    const UsedFont font = FontOf(dialog);
    Take(dialog, name,
         what + " (dialog font: " + font.face + ", " + std::to_string(font.height) + " px, lfHeight " +
             std::to_string(font.lfHeight) + ")");
    DestroyWindow(dialog);
    Settle();
    return font;
  }

 private:
  std::wstring folder_;
  HWND owner_;
};

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

int RunShots(const std::wstring& folder) {
  CreateDirectoryW(folder.c_str(), nullptr);
  SettingsAside aside;
  BoxCloser boxes;
  testhost::StandInHost host;
  SetWindowTextW(host.mainWindow(), L"Glintwork demo host");
  // At the screen's corner, so that the host's dialogs, placed over its
  // client area, have the most room to grow.
  SetWindowPos(host.mainWindow(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ShowWindow(host.mainWindow(), SW_SHOW);
  SetForegroundWindow(host.mainWindow());
  Settle();
  Photographer camera(folder, host.mainWindow());

  const UsedFont before =
      camera.HostDialog(L"before", "the host dialog before the plug-in is loaded, at " + ScreenScale());

  const int loaded = host.Load(GLINTWORK_DLL_FILE);
  if (loaded != 1) {
    Line("NOTE", loaded < 0 ? "the plug-in DLL could not be loaded (error " + std::to_string(host.lastError) + ")"
                            : "the plug-in refused to load (ReaperPluginEntry returned " +
                                  std::to_string(loaded) + ")");
    return 1;
  }
  if (host.actions.empty()) Line("NOTE", "the plug-in registered no actions");

  bool hookSeen = false;
  const struct {
    const char* identifier;
    const wchar_t* picture;
    const char* name;
  } presets[] = {{"HFGW_2", L"font2", "Set Font to #2"}, {"HFGW_3", L"font3", "Set Font to #3"}};
  for (const auto& preset : presets) {
    const testhost::RegisteredAction* action = FindAction(host, preset.identifier);
    if (action == nullptr) {
      Line("NOTE", std::string("no picture after ") + Quoted(preset.name) + ": the plug-in registered no action " +
                       preset.identifier);
      continue;
    }
    if (!host.RunCommand(action->commandId)) {
      Line("NOTE", std::string("no picture after ") + Quoted(preset.name) +
                       ": the plug-in's command handler did not run it");
      continue;
    }
    const UsedFont after = camera.HostDialog(preset.picture, "the host dialog after " + Quoted(ShownName(*action)));
    const bool replaced = after.height != before.height || after.face != before.face;
    hookSeen = hookSeen || replaced;
    if (!replaced)
      Line("NOTE", std::string("after ") + Quoted(preset.name) +
                       " the dialog font is unchanged: the font hook did not replace it");
  }

  const testhost::RegisteredAction* gui = FindAction(host, kShowSettings);
  if (gui == nullptr) {
    Line("NOTE", std::string("no picture of the settings window: the plug-in registered no action ") + kShowSettings);
  } else if (!host.RunCommand(gui->commandId)) {
    Line("NOTE", "no picture of the settings window: the plug-in's command handler did not run " +
                     Quoted(ShownName(*gui)));
  } else {
    Settle();
    HWND settings = FindOwnedDialog(host.mainWindow(), nullptr);
    if (settings == nullptr)
      Line("NOTE", "no picture of the settings window: " + Quoted(ShownName(*gui)) + " opened no window");
    else
      camera.Take(settings, L"settings",
                  "the settings window, opened by " + Quoted(ShownName(*gui)) +
                      (hookSeen ? ", itself drawn in the active font" : ""));
  }

  for (const std::string& box : boxes.Closed()) Line("NOTE", "the plug-in showed a message box: " + box);
  return camera.failed ? 1 : 0;
}

}  // namespace demo
