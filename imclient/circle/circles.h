#pragma once
// The circles' windows: the program installs them once at start-up, which
// fills the main window's circle hooks (ui/live_room_hooks.h).
//
// Threads: UI thread only.

void InstallCircles();
