#pragma once
// The two handlers the host calls with its command ids.

// The host passes further arguments after the id; they are not read.
bool OnHookCommand(int command, int flag);
int OnToggleAction(int command);
