/*
 * Keeps the open live rooms in one map from name to plain pointer and creates new ones. Creation
 * looks the name up first, then opens the room, then registers it, and destroys it again when
 * registration is refused. The map does not delete rooms: removing an entry only forgets the
 * pointer, and a room is ended through its own Destroy.
 */
#include "live/live_registry.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <vector>

#include <purple.h>

#include "live/live_dlg.h"
#include "live/qv_live.h"
#include "purple/conversation_services.h"

namespace {

// Every lookup, insertion and removal has to pass through this, or "Room" and "room" would count
// as two rooms. It lowers one wchar_t at a time.
std::wstring liveRoomRegistryKey(std::wstring name) {
    std::transform(name.begin(), name.end(), name.begin(), [](wchar_t c) { return std::towlower(c); });
    return name;
}

std::map<std::wstring, CQvLive*>& openLiveRooms() {
    static std::map<std::wstring, CQvLive*> rooms;
    return rooms;
}

}  // namespace

CQvLive* CTalvorConversations::FindRoom(const std::wstring& name, PurpleConversation* conversation) {
    const auto it = openLiveRooms().find(liveRoomRegistryKey(name));
    if (it == openLiveRooms().end()) return nullptr;
    // Giving a conversation makes the lookup change the room, so callers that only want to look
    // leave it out.
    if (conversation) it->second->SetConversation(conversation);
    return it->second;
}

CQvLive* CTalvorConversations::FindRoomByHandle(plat::Handle window) {
    // Turned away before the search, so that zero cannot match a room whose handle is zero.
    if (window == 0) return nullptr;
    for (const auto& [key, room] : openLiveRooms())
        if (room->roomWindow && room->roomWindow->exists() && room->roomWindow->handle() == window) return room;
    return nullptr;
}

bool CTalvorConversations::AddRoom(CQvLive* room, const std::wstring& name) {
    if (room == nullptr || !room->pageOutput) return false;
    // emplace leaves an existing entry alone, so the room registered first keeps the name and the
    // caller gets false.
    return openLiveRooms().emplace(liveRoomRegistryKey(name), room).second;
}

void CTalvorConversations::RemoveRoom(const std::wstring& name) { openLiveRooms().erase(liveRoomRegistryKey(name)); }

// Without the leading :: the name would mean this member itself and the call would recurse without
// end.
void CTalvorConversations::LeaveChatRoom(PurpleConversation* conversation) { ::LeaveChatRoom(conversation); }

std::size_t CTalvorConversations::RoomCount() { return openLiveRooms().size(); }

void CTalvorConversations::DestroyAllRooms() {
    // The pointers are copied first because a map entry erased during Destroy would invalidate the
    // iterator of a loop over the map itself.
    std::vector<CQvLive*> rooms;
    for (const auto& [key, room] : openLiveRooms()) rooms.push_back(room);
    for (CQvLive* room : rooms) room->Destroy();
    openLiveRooms().clear();
}

CQvLive* CreateQvLive(const std::wstring& name, const std::wstring& username, const std::wstring& type,
                      const std::wstring& permissions, const std::wstring& topicid) {
    purple_debug_info("CQirvoIMClientDlg", "*****CreateQvLive GetQvLive\n");
    if (name.empty() || username.empty() || type.empty() || permissions.empty())
        purple_debug_info("CQirvoIMClientDlg", "*****CreateQvLive GetQvLive invalid parameters\n");
    if (CTalvorConversations::FindRoom(name)) return nullptr;
    purple_debug_info("CQirvoIMClientDlg", "*****OnCopyData new CQvLive\n");
    auto* room = new CQvLive;
    room->Create(name, username, type, permissions, topicid);
    // Refused when the room has no page output or the name was taken meanwhile; the room is then
    // in no map, so it is destroyed here and the caller gets null.
    if (!CTalvorConversations::AddRoom(room, name)) {
        room->Destroy();
        return nullptr;
    }
    return room;
}

CQvLive* CreateQvLiveFromRequest(const RoomRequest& request) {
    purple_debug_info("CQirvoIMClientDlg", "*****CreateQvLive GetQvLive\n");
    if (request.name.empty() || request.username.empty() || request.type.empty() || request.permissions.empty())
        purple_debug_info("CQirvoIMClientDlg", "*****CreateQvLive GetQvLive invalid parameters\n");
    if (CTalvorConversations::FindRoom(request.name)) return nullptr;
    purple_debug_info("CQirvoIMClientDlg", "*****OnCopyData new CQvLive\n");
    auto* room = new CQvLive;
    room->Create({request.name, request.username, request.type, request.permissions, request.topicid, request.param1,
                  request.param2, request.param3, request.param4});
    // The same order and the same undoing as in CreateQvLive; only the parameters handed to Create
    // differ.
    if (!CTalvorConversations::AddRoom(room, request.name)) {
        room->Destroy();
        return nullptr;
    }
    return room;
}
