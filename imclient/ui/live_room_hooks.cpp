/*
 * Keeps the process's one hook table in a function-local static, made on first use; setting hooks
 * replaces the whole table.
 */
#include "ui/live_room_hooks.h"

#include <utility>

namespace {
LiveRoomHooks& InstalledLiveRoomHooks() {
    static LiveRoomHooks hooks;
    return hooks;
}
}  // namespace

void SetLiveRoomHooks(LiveRoomHooks hooks) { InstalledLiveRoomHooks() = std::move(hooks); }
const LiveRoomHooks& GetLiveRoomHooks() { return InstalledLiveRoomHooks(); }
