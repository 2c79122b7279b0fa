#include "app/unset_hooks.h"

#include "app/qirvo_im_client_app.h"
#include "live/i_live.h"
#include "live/live_operations.h"
#include "live/ui_handler.h"
#include "purple/circle_services.h"
#include "purple/live_messages.h"
#include "system/hook_table.h"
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

    // The live and circle libraries' hooks, by their tables.
    plat::hooks::appendUnset(GetLiveRoomHooks(), "liveRoom.", unset);
    const LiveRoomDialogs& d = GetLiveRoomDialogs();
    plat::hooks::appendUnset(d, "liveRoomDialogs.", unset);
    // A member list made for the room, or one kept by its own library.
    IM_HOOK(d.makeMemberList || d.showMemberList);
#undef IM_HOOK
    return unset;
}
