#include "live/i_live.h"

namespace {

LiveOperationsFactory& liveOperationsFactory() {
    static LiveOperationsFactory factory;
    return factory;
}

}  // namespace

void SetLiveOperationsFactory(LiveOperationsFactory factory) { liveOperationsFactory() = std::move(factory); }
bool HasLiveOperationsFactory() { return static_cast<bool>(liveOperationsFactory()); }

std::unique_ptr<ILive> MakeLiveOperations(CQvLive& room) {
    if (!liveOperationsFactory()) return nullptr;
    return liveOperationsFactory()(room);
}
