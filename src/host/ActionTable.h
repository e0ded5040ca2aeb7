#pragma once
// The plug-in's six host actions.

// Creates each action of the table, in table order, and registers it. A
// refused registration is silent and does not stop the others.
void RegisterActions();
