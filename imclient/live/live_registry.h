#pragma once
// The open live rooms, by name (compared in lower case), and their creation.
//
// Threads: UI thread only.
#include <string>

#include "core/room_request.h"
#include "ui/types.h"

typedef struct _PurpleConversation PurpleConversation;

class CQvLive;

class CTalvorConversations {
public:
    // The room registered under the name, or null; when a conversation is
    // given and the room is found, the room is bound to it.
    static CQvLive* FindRoom(const std::wstring& name, PurpleConversation* conversation = nullptr);
    // The room whose window that is, or null.
    static CQvLive* FindRoomByHandle(plat::Handle window);
    // Records the room under its lower-cased name when no room of that name
    // is registered and the room has a page output. True when recorded.
    static bool AddRoom(CQvLive* room, const std::wstring& name);
    static void RemoveRoom(const std::wstring& name);
    // Leaves the room's chat and destroys its conversation.
    static void LeaveChatRoom(PurpleConversation* conversation);
    static std::size_t RoomCount();
    // Destroys every open room (at the program's end and between tests).
    static void DestroyAllRooms();
};

// Creates, opens and registers a live room unless one of that name is
// registered already; returns the new room or null.
CQvLive* CreateQvLive(const std::wstring& name, const std::wstring& username, const std::wstring& type,
                      const std::wstring& permissions, const std::wstring& topicid);
CQvLive* CreateQvLiveFromRequest(const RoomRequest& request);
