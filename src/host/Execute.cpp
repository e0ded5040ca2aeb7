// Running an action: the host's undo bracket around it, and what the user
// sees when it raises.
#include <windows.h>

#include <exception>
#include <string>

#include "host/HostApi.h"
#include "host/RprCommand.h"
#include "host/RprLibException.h"

namespace {

constexpr int32_t kNoUndo = 0;
constexpr int32_t kUndoPointAfterRun = 4;

bool OpensUndoBlock(int32_t flags) { return flags != kNoUndo && flags != kUndoPointAfterRun; }

void ShowActionMessage(const char* text) { MessageBoxA(HostApi.mainWindow, text, "sws_mbox", MB_OK); }

// Any error other than RprLibException is a defect in the action; keeping it
// silent would hide it, letting it reach the host would take the host down.
void ShowActionFailed(const std::string& description, const char* reason) {
  std::string text = "The action \"" + description + "\" failed";
  if (reason != nullptr && *reason != '\0') text += ": " + std::string(reason);
  text += ".";
  MessageBoxA(HostApi.mainWindow, text.c_str(), "sws_mbox", MB_OK | MB_ICONERROR);
}

}  // namespace

void RprCommand::execute() {
  if (OpensUndoBlock(undoFlags)) HostApi.Undo_BeginBlock();

  try {
    run(0);
  } catch (const RprLibException& error) {
    if (error.showToUser) ShowActionMessage(error.message());
  } catch (const std::exception& error) {
    ShowActionFailed(description, error.what());
  } catch (...) {
    ShowActionFailed(description, nullptr);
  }

  // The action may have changed its flags while it ran.
  const int32_t flags = undoFlags;
  if (OpensUndoBlock(flags)) HostApi.Undo_EndBlock(description.c_str(), flags);
  if (flags == kUndoPointAfterRun) HostApi.Undo_OnStateChange(description.c_str());
}
