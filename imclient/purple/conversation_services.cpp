/*
 * Carries the client's chat actions to the chat library and brings buddy changes back to the
 * windows. Text goes out through SendInstantMessage and SendChatMessage, while opening, joining
 * and leaving look conversations up in the library by type, name and account, so no list of them
 * is kept here. In the other direction, ConnectBuddySignals has the library call the handlers
 * below, which reach a window through the UI data of the buddy's one-to-one conversation. The
 * conversation pointers belong to the library.
 */
#include "purple/conversation_services.h"

#include <purple.h>

#include "purple/account_services.h"
#include "purple/main_window_services.h"
#include "text/text.h"

// Break tags are replaced before entities are decoded. A break tag the sender typed as text is
// still escaped during the first step, so it comes out as visible text and not as a new line. A
// null body gives an empty string.
std::string UnescapeMessageHtml(const char* html) {
    if (html == nullptr) return {};
    // The chat library turns line breaks of a body into "<br>" tags.
    std::string breaks = html;
    // The match ignores case. Each pass copies the result into `breaks` before freeing the
    // library's string.
    for (const char* tag : {"<br/>", "<br />", "<br>"}) {
        char* replaced = purple_strcasereplace(breaks.c_str(), tag, "\n");
        breaks = replaced;
        g_free(replaced);
    }
    char* text = purple_unescape_html(breaks.c_str());
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

bool SendInstantMessage(PurpleConversation* conversation, const std::wstring& storedMessage) {
    // The type is tested before PURPLE_CONV_IM is applied below, since that data exists for
    // one-to-one conversations alone.
    if (conversation == nullptr || purple_conversation_get_type(conversation) != PURPLE_CONV_TYPE_IM) return false;
    if (!purple_account_is_connected(purple_conversation_get_account(conversation))) return false;
    const std::string utf8 = plat::text::toUtf8(storedMessage);
    char* html = g_markup_escape_text(utf8.c_str(), static_cast<gssize>(utf8.size()));
    // Not linkified: the chat library would wrap web addresses of the
    // stored form in anchors, breaking the form it writes back and sends.
    purple_conv_im_send_with_flags(PURPLE_CONV_IM(conversation), html,
                                   static_cast<PurpleMessageFlags>(PURPLE_MESSAGE_SEND | PURPLE_MESSAGE_NO_LINKIFY));
    g_free(html);
    return true;
}

PurpleConversation* OpenImWithUser(const std::string& userIdUtf8, PurpleAccount* account) {
    if (userIdUtf8.empty() || account == nullptr) return nullptr;
    PurpleConversation* conversation =
        purple_find_conversation_with_account(PURPLE_CONV_TYPE_IM, userIdUtf8.c_str(), account);
    if (conversation == nullptr)
        conversation = purple_conversation_new(PURPLE_CONV_TYPE_IM, account, userIdUtf8.c_str());
    // Without a main window the conversation is still found or created and returned, just not
    // presented.
    if (auto* window = MainWindowServices()) window->PresentConversation(conversation);
    return conversation;
}

// A result of 1 means the text was handed to the library, not that the room received it.
int SendChatMessage(const std::string& messageUtf8, PurpleConversation* conversation) {
    if (conversation == nullptr || purple_conversation_get_type(conversation) != PURPLE_CONV_TYPE_CHAT) return 0;
    if (!purple_account_is_connected(purple_conversation_get_account(conversation))) return 0;
    purple_conv_chat_send(PURPLE_CONV_CHAT(conversation), messageUtf8.c_str());
    return 1;
}

void JoinChatRoom(PurpleAccount* account, const std::string& room, const std::string& server,
                  const std::string& handle) {
    if (account == nullptr || room.empty()) return;
    PurpleConnection* connection = purple_account_get_connection(account);
    if (connection == nullptr) return;
    // Room "r" on server "s" is looked up as "r@s"; with an empty server the room is taken as a
    // full name already.
    const std::string name = server.empty() ? room : room + "@" + server;
    // Presenting an existing conversation does not end the call: the join request below is sent in
    // either case.
    if (PurpleConversation* existing =
            purple_find_conversation_with_account(PURPLE_CONV_TYPE_CHAT, name.c_str(), account))
        purple_conversation_present(existing);
    // The table frees its keys and values with g_free, so literals and strings alike go in as
    // g_strdup copies; destroying the table would otherwise free memory glib does not own.
    GHashTable* components = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_replace(components, g_strdup("room"), g_strdup(room.c_str()));
    g_hash_table_replace(components, g_strdup("server"), g_strdup(server.c_str()));
    g_hash_table_replace(components, g_strdup("handle"), g_strdup(handle.c_str()));
    serv_join_chat(connection, components);
    g_hash_table_destroy(components);
}

std::wstring GetConferenceServer() { return L"conference." + GetCurrentServer(); }

// Answers from the library's conversations without asking the server. The name must have the full
// form that JoinChatRoom looks up, such as "r@s".
int IsRoomJoined(PurpleAccount* account, const std::string& roomUtf8) {
    if (account == nullptr || roomUtf8.empty()) return 0;
    return purple_find_conversation_with_account(PURPLE_CONV_TYPE_CHAT, roomUtf8.c_str(), account) != nullptr;
}

void LeaveChatRoom(PurpleConversation* conversation) {
    if (conversation == nullptr || purple_conversation_get_type(conversation) != PURPLE_CONV_TYPE_CHAT) return;
    // Destroying a chat that was not left leaves it on the server first.
    purple_conversation_destroy(conversation);
}

namespace {

// Accepts a null buddy so that `aliased` can pass on a node that has none. The window may be null
// even when the conversation exists.
IConversationWindow* windowOf(PurpleBuddy* buddy) {
    if (buddy == nullptr) return nullptr;
    PurpleConversation* conversation = purple_find_conversation_with_account(
        PURPLE_CONV_TYPE_IM, purple_buddy_get_name(buddy), purple_buddy_get_account(buddy));
    ConversationUiData* data = GetConversationUiData(conversation);
    return data ? data->chatWindow : nullptr;
}

// Serves four signals, so both parts are refreshed whichever of them fired.
void presenceChanged(PurpleBuddy* buddy) {
    if (IConversationWindow* window = windowOf(buddy)) {
        window->UpdatePortrait();
        window->UpdateStatusTip();
    }
}

// An alias can be set on a buddy or on the contact that groups several; for a contact, the window
// of its priority buddy is the one retitled. Other nodes, such as groups, leave `buddy` null and
// nothing happens.
void aliased(PurpleBlistNode* node, const char*) {
    PurpleBuddy* buddy = nullptr;
    if (PURPLE_BLIST_NODE_IS_BUDDY(node)) buddy = reinterpret_cast<PurpleBuddy*>(node);
    else if (PURPLE_BLIST_NODE_IS_CONTACT(node)) buddy = purple_contact_get_priority_buddy(reinterpret_cast<PurpleContact*>(node));
    if (IConversationWindow* window = windowOf(buddy)) window->UpdateTitle();
}

// Its address identifies these connections to the library; the value is not used.
int g_signalHandle;

}  // namespace

void ConnectBuddySignals() {
    void* blist = purple_blist_get_handle();
    for (const char* signal : {"buddy-signed-on", "buddy-signed-off", "buddy-status-changed", "buddy-icon-changed"})
        purple_signal_connect(blist, signal, &g_signalHandle, PURPLE_CALLBACK(presenceChanged), nullptr);
    purple_signal_connect(blist, "blist-node-aliased", &g_signalHandle, PURPLE_CALLBACK(aliased), nullptr);
}
