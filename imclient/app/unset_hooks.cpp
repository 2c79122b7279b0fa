#include "app/unset_hooks.h"

#include "app/qirvo_im_client_app.h"
#include "live/live_slots.h"
#include "purple/purple_slots.h"
#include "system/hook_table.h"
#include "ui/live_room_hooks.h"

std::vector<std::string> UnsetHooks() {
    // Each library's slots by its own table.
    std::vector<std::string> unset;
    plat::hooks::appendUnset(GetImAppSlots(), "app.", unset);
    plat::hooks::appendUnset(GetLiveSlots(), "live.", unset);
    plat::hooks::appendUnset(GetPurpleSlots(), "purple.", unset);
    plat::hooks::appendUnset(GetLiveRoomHooks(), "liveRoom.", unset);
    const LiveRoomDialogs& d = GetLiveRoomDialogs();
    plat::hooks::appendUnset(d, "liveRoomDialogs.", unset);
    // A member list made for the room, or one kept by its own library: the
    // table marks neither, as either one is enough.
    if (!d.makeMemberList && !d.showMemberList) unset.emplace_back("liveRoomDialogs.makeMemberList");
    return unset;
}
