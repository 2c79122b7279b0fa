#pragma once
// The host program's start-up, before a client's first call needs it. A
// start's first call is the launcher's hand-over of the user, which the
// launcher's CloseDB waits behind; with the host started beside the
// launcher's software check and sign-in, this work runs while the launcher
// still works. Like every export each builds and starts the process's data
// service first.
//
// Threads: any, holding g_criticalsection as for the other exports.

// Opens the client's and the static data's stores and prepares them (the
// tables of a new file, the added columns, the backup tables).
__attribute__((visibility("default"))) void OpenLocalStores();
// Reads the system blocks' memberships from the static store, which the
// user's hand-over tests its groups against, when the store holds more than
// a hundred blocks (with fewer, every test reads them again anyway). A
// static-data update applied later (the day's archive) reads them again.
__attribute__((visibility("default"))) void ReadBlockMemberships();
