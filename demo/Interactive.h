#pragma once

namespace demo {

// The demo host on a desktop: a main window whose menus open the host dialog,
// load the plug-in and run every action it registered. Returns at exit.
int RunInteractive();

}  // namespace demo
