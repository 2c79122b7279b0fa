/*
 * Ties the live rooms to the main window's hooks and to the chat library's conversations. The
 * installed hooks create rooms from requests, recognise room windows and attach a group chat to
 * the room of the same name. Attaching also connects a signal handler, through which the deletion
 * of that conversation later destroys the room.
 */
#include "live/live_rooms.h"

#include <string>

#include <purple.h>

#include "core/app_options.h"
#include "live/browser_pages.h"
#include "live/live_dlg.h"
#include "live/live_registry.h"
#include "live/qv_live.h"
#include "purple/main_window_services.h"
#include "text/text.h"
#include "ui/live_room_hooks.h"
#include "ui/main_window.h"

namespace {

// Zero means that none is set, so setting zero brings back the main window's terminal.
plat::Handle& liveRoomTerminalOverride() {
    static plat::Handle terminal = 0;
    return terminal;
}

// The conversation of a group chat is named "room@server".
std::wstring liveRoomNameOf(PurpleConversation* conversation) {
    const char* name = purple_conversation_get_name(conversation);
    const std::string full = name ? name : "";
    // "abc@server" gives "abc"; without an "@" find returns npos and the whole name is kept.
    return plat::text::fromUtf8(full.substr(0, full.find('@')));
}

// A room whose chat conversation goes ends with it.
void endLiveRoomOfConversation(PurpleConversation* conversation, void*) {
    if (conversation == nullptr || purple_conversation_get_type(conversation) != PURPLE_CONV_TYPE_CHAT) return;
    CQvLive* room = CTalvorConversations::FindRoom(liveRoomNameOf(conversation));
    // The name alone is not enough: another account's conversation can have the same room name,
    // and its deletion must not end this room.
    if (room && room->conversation == conversation) room->Destroy();
}

// Only its address matters, as the key under which the handler is connected and disconnected.
int g_liveRoomSignalHandle;

// The core's signals exist only while it runs: connected again whenever a
// room meets its conversation.
void connectLiveRoomSignals() {
    // Disconnecting first keeps a single handler however many rooms are attached; otherwise one
    // deletion would call it several times.
    purple_signals_disconnect_by_handle(&g_liveRoomSignalHandle);
    purple_signal_connect(purple_conversations_get_handle(), "deleting-conversation", &g_liveRoomSignalHandle,
                          PURPLE_CALLBACK(endLiveRoomOfConversation), nullptr);
}

bool attachConversationToLiveRoom(PurpleConversation* conversation) {
    if (conversation == nullptr || purple_conversation_get_type(conversation) != PURPLE_CONV_TYPE_CHAT) return false;
    CQvLive* room = CTalvorConversations::FindRoom(liveRoomNameOf(conversation));
    if (room == nullptr) return false;
    connectLiveRoomSignals();
    room->SetConversation(conversation);
    if (room->pageOutput) room->pageOutput->SetEntered(1, 0);
    return true;
}

}  // namespace

plat::Handle LiveRoomTerminal() {
    if (liveRoomTerminalOverride() != 0) return liveRoomTerminalOverride();
    // The cast gives null when there is no main window or it is of another class, and the answer
    // is then 0.
    if (auto* main = dynamic_cast<CQirvoIMClientDlg*>(MainWindowServices())) return main->Terminal();
    return 0;
}

void SetLiveRoomTerminal(plat::Handle terminal) { liveRoomTerminalOverride() = terminal; }

void InstallLiveRooms() {
    CRoomBase::SetServiceTelephone(GetAppOption(L"ServiceTelephone"));
    // Starts from the hooks already set, so that those not assigned here survive SetLiveRoomHooks.
    LiveRoomHooks hooks = GetLiveRoomHooks();
    hooks.createFromRequest = [](const RoomRequest& request) { CreateQvLiveFromRequest(request); };
    hooks.isRoomWindow = [](plat::Handle window) { return CTalvorConversations::FindRoomByHandle(window) != nullptr; };
    hooks.attachToRoom = attachConversationToLiveRoom;
    SetLiveRoomHooks(hooks);
    InstallRoomDialogs();
}
