#pragma once
// The demo host's Actions menu: one item per action that the plug-in
// registered, by description, with the action's command id as the item id,
// as the host lists actions and hands their ids to the plug-in.
#include <windows.h>

#include "StandInHost.h"

namespace demo {

// Appends an item for every registered action; returns how many.
int FillActionsMenu(HMENU menu, const testhost::StandInHost& host);
// Runs a chosen menu item through the plug-in's "hookcommand" handler;
// false when the plug-in did not take it.
bool RunMenuCommand(testhost::StandInHost& host, UINT itemId);

}  // namespace demo
