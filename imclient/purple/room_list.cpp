/*
 * Passes the chat library's room list callbacks to the receiver stored in the list's ui_data; a
 * list without one is ignored. A slot owns one reference to its list: a fetch on a live connection
 * first releases the old list, then fills the slot, and a release empties it.
 */
#include "purple/room_list.h"

#include <purple.h>

#include "purple/ui_ops.h"

namespace {

IRoomListReceiver* receiverOf(PurpleRoomlist* list) {
    return list ? static_cast<IRoomListReceiver*>(list->ui_data) : nullptr;
}

void addRoom(PurpleRoomlist* list, PurpleRoomlistRoom* room) {
    if (auto* receiver = receiverOf(list)) receiver->AddRoom(room);
}

void inProgress(PurpleRoomlist* list, gboolean loading) {
    if (loading) return;
    if (auto* receiver = receiverOf(list)) receiver->OnRoomListLoaded();
}

PurpleRoomlistUiOps ops = {nullptr, nullptr, nullptr, addRoom, inProgress, nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

void ReleaseRoomList(PurpleRoomlist** slot) {
    if (slot == nullptr || *slot == nullptr) return;
    PurpleRoomlist* list = *slot;
    *slot = nullptr;
    // Cleared before the cancel, which may report the end of loading: the receiver must not hear
    // that.
    list->ui_data = nullptr;
    purple_roomlist_cancel_get_list(list);
    purple_roomlist_unref(list);
}

void FetchRoomList(PurpleAccount* account, IRoomListReceiver* receiver, PurpleRoomlist** slot) {
    PurpleConnection* connection = account ? purple_account_get_connection(account) : nullptr;
    if (connection == nullptr || slot == nullptr) return;
    ReleaseRoomList(slot);
    PurpleRoomlist* list = purple_roomlist_get_list(connection);
    if (list == nullptr) return;
    // Balanced by the unref in ReleaseRoomList.
    purple_roomlist_ref(list);
    list->ui_data = receiver;
    *slot = list;
}

void InstallRoomlistUiOps() { purple_roomlist_set_ui_ops(&ops); }
