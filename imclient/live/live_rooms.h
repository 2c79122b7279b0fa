#pragma once
// The live rooms of the client: the program installs them once at start-up,
// which fills the main window's room hooks (ui/live_room_hooks.h).
//
// Threads: UI thread only.
#include "ui/types.h"

void InstallLiveRooms();

// The main terminal's window, to which rooms send their page requests: the
// one set here, else the one the main window was started with.
plat::Handle LiveRoomTerminal();
void SetLiveRoomTerminal(plat::Handle terminal);
