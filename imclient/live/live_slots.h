#pragma once
// What the room windows take from the room operations, in one table: the
// operations of a room and the conversion of message markup to the room
// page's HTML. The program's composition root fills both
// (InstallLiveOperations); its list of hooks left empty reads this table.
//
// Threads: written at start-up; read on the UI thread.

#include "live/i_live.h"
#include "live/ui_handler.h"
#include "system/hook_table.h"

struct LiveSlots {
    LiveOperationsFactory makeOperations;
    RoomHtmlConverter toRoomHtml;

    template <class Visit>
    static constexpr void forEachMember(Visit&& visit) {
        using enum plat::hooks::Filler;
        visit("makeOperations", &LiveSlots::makeOperations, root);
        visit("toRoomHtml", &LiveSlots::toRoomHtml, root);
    }
};
static_assert(plat::hooks::namesEveryMember<LiveSlots>());

LiveSlots& GetLiveSlots();
