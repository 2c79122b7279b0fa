#include "app/unset_hooks.h"

#include "app/qirvo_im_client_app.h"
#include "live/i_live.h"
#include "live/live_operations.h"
#include "live/ui_handler.h"
#include "purple/circle_services.h"
#include "purple/live_messages.h"
#include "ui/live_room_hooks.h"

std::vector<std::string> UnsetHooks() {
    std::vector<std::string> unset;
    auto check = [&unset](bool filled, const char* name) {
        if (!filled) unset.emplace_back(name);
    };
#define IM_HOOK(expr) check(static_cast<bool>(expr), #expr)
    IM_HOOK(HasMainWindowFactory());
    IM_HOOK(HasLiveOperationsFactory());
    IM_HOOK(HasRoomHtmlConverter());
    IM_HOOK(GetLiveRoomEvents());
    IM_HOOK(GetCircleSubscribeHandler());

    const LiveRoomHooks& h = GetLiveRoomHooks();
    IM_HOOK(h.createFromRequest);
    IM_HOOK(h.isRoomWindow);
    IM_HOOK(h.showStockShare);
    IM_HOOK(h.openChatRooms);
    IM_HOOK(h.attachToRoom);
    IM_HOOK(h.presentCircleChat);
    IM_HOOK(h.openCircleChat);
    IM_HOOK(h.circleChatWritten);
    IM_HOOK(h.closeCircleChat);
    IM_HOOK(h.buildCircleMenu);
    IM_HOOK(h.runCircleCommand);
    IM_HOOK(h.showCreateCircle);
    IM_HOOK(h.showCircleList);
    IM_HOOK(h.showCirclesOf);
    IM_HOOK(h.closeCircleWindows);
    IM_HOOK(h.showRoomMembers);

    const LiveRoomDialogs& d = GetLiveRoomDialogs();
    IM_HOOK(d.makeBlackList);
    IM_HOOK(d.addToBlackList);
    // A member list made for the room, or one kept by its own library.
    IM_HOOK(d.makeMemberList || d.showMemberList);
    IM_HOOK(d.showCircles);
#undef IM_HOOK
    return unset;
}
