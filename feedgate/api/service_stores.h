#pragma once
// The host program's start-up: opens the client's and the static data's
// stores and prepares them (the tables of a new file, the added columns,
// the backup tables) before a client's first call needs them. A start's
// first call is the launcher's hand-over of the user, which the launcher's
// CloseDB waits behind; with the host started as the sign-in is accepted,
// this preparation runs while the launcher still works. Nothing is read
// into the managers, so what a data archive applied afterwards changes is
// read after it, as without this step. Like every export it builds and
// starts the process's data service first.
//
// Threads: any, holding g_criticalsection as for the other exports.

__attribute__((visibility("default"))) void OpenLocalStores();
