#pragma once
// The two handlers the host calls with its command ids, which need not be
// the plug-in's.
class PointerList;

// The host passes further arguments after the id; they are not read.
// True when the plug-in ran the command.
bool OnHookCommand(int command, int flag);
// -1, or the state that the record's toggle-state function gives.
int OnToggleAction(int command);

// The identifiers whose run (or toggle query) is in progress; created empty
// on first use.
PointerList& RunGuard();
PointerList& ToggleGuard();
