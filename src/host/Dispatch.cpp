#include "host/Dispatch.h"

// No action is registered yet, so no id is the plug-in's.
bool OnHookCommand(int, int) { return false; }
int OnToggleAction(int) { return -1; }
