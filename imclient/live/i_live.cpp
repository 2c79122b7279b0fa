/*
 * Keeps the factory for live room operations in one shared set of slots, created on first use, and
 * makes a room's operations with it, or null without one.
 */
#include "live/i_live.h"

#include "live/live_slots.h"

LiveSlots& GetLiveSlots() {
    static LiveSlots slots;
    return slots;
}

namespace {

LiveOperationsFactory& liveOperationsFactory() { return GetLiveSlots().makeOperations; }

}  // namespace

void SetLiveOperationsFactory(LiveOperationsFactory factory) { liveOperationsFactory() = std::move(factory); }
bool HasLiveOperationsFactory() { return static_cast<bool>(liveOperationsFactory()); }

std::unique_ptr<ILive> MakeLiveOperations(CQvLive& room) {
    if (!liveOperationsFactory()) return nullptr;
    return liveOperationsFactory()(room);
}
