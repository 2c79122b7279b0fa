#include "live/live_rooms.h"

#include "live/browser_pages.h"

#include "ui/live_room_hooks.h"

void InstallLiveRooms() {
    // Each room service sets its own hooks; the others stay as they are.
    LiveRoomHooks hooks = GetLiveRoomHooks();
    SetLiveRoomHooks(hooks);
    InstallRoomDialogs();
}
