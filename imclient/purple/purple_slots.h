#pragma once
// What the chat layer calls in the program's windows, in one table: the
// live rooms' events (installed with the room operations) and the
// confirmation of a join request to one of the user's circles (installed
// with the circle windows). The program's composition root fills both;
// its list of hooks left empty reads this table.
//
// Threads: written at start-up, before the chat library runs; read on the
// UI thread.

#include "purple/circle_services.h"
#include "purple/live_messages.h"
#include "system/hook_table.h"

struct PurpleSlots {
    ILiveRoomEvents* liveEvents = nullptr;
    CircleSubscribeHandler circleSubscribe = nullptr;

    template <class Visit>
    static constexpr void forEachMember(Visit&& visit) {
        using enum plat::hooks::Filler;
        visit("liveEvents", &PurpleSlots::liveEvents, root);
        visit("circleSubscribe", &PurpleSlots::circleSubscribe, root);
    }
};
static_assert(plat::hooks::namesEveryMember<PurpleSlots>());

PurpleSlots& GetPurpleSlots();
