#pragma once
// The chat server's list of rooms, delivered to a receiver (the room list
// dialog).
//
// Threads: UI thread only.
#include "purple/purple_types.h"

class IRoomListReceiver {
public:
    virtual ~IRoomListReceiver() = default;
    // Each room as the chat library delivers it.
    virtual void AddRoom(PurpleRoomlistRoom* room) = 0;
    // Loading ended.
    virtual void OnRoomListLoaded() = 0;
};

// When the account is connected: cancels and releases the request in
// `slot`, asks for a new list for `receiver` (may be none) and keeps it in
// the slot. Nothing without a connection.
void FetchRoomList(PurpleAccount* account, IRoomListReceiver* receiver, PurpleRoomlist** slot);
// Cancels and releases the request in `slot`; its receiver hears nothing
// more. The receiver calls it before it goes.
void ReleaseRoomList(PurpleRoomlist** slot);
