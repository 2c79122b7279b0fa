#include "circle/circles.h"

#include "circle/circle_chat_windows.h"
#include "circle/circle_list_menu.h"
#include "ui/live_room_hooks.h"

void InstallCircles() {
    // Each circle window sets its own hooks; the others stay as they are.
    LiveRoomHooks hooks = GetLiveRoomHooks();
    SetLiveRoomHooks(hooks);
    InstallCircleListWindows();
    InstallCircleChatWindows();
}
