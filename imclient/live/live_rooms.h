#pragma once
// The live rooms of the client: the program installs them once at start-up,
// which fills the main window's room hooks (ui/live_room_hooks.h).
//
// Threads: UI thread only.

void InstallLiveRooms();
