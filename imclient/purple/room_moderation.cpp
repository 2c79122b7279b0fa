/*
 * Builds room administration stanzas as text, writes them through the protocol plugin's raw send
 * and matches the answers by id. SendRawIq stores a reply under its id, and the handler on the
 * library's incoming iq signal takes it out and runs it once. Kicks and bans send without a reply
 * to run; the member list comes from the local conversation instead. Answers are seen only between
 * AttachRoomModeration and DetachRoomModeration.
 */
#include "purple/room_moderation.h"

#include <map>
#include <string_view>

#include <purple.h>

#include "core/user_ids.h"
#include "purple/account_services.h"
#include "text/text.h"

namespace {

constexpr const char* kAdminNamespace = "http://jabber.org/protocol/muc#admin";
constexpr std::string_view kIqPrefix = "talvor-room-";

int g_roomModerationHandle;
std::map<std::string, RawIqReply> g_roomAdminPending;

PurpleConnection* roomModerationConnection() {
    PurpleAccount* account = GetCurrentAccount();
    return account ? purple_account_get_connection(account) : nullptr;
}

// Sends a muc#admin query with one item to the room; its id, empty when
// nothing was sent.
std::string sendAdminIq(const std::string& room, const char* type, const std::string& itemAttributes,
                        RawIqReply reply = {}) {
    return SendRawIq(room, type,
                     "<query xmlns='" + std::string(kAdminNamespace) + "'><item " + itemAttributes + "/></query>",
                     std::move(reply));
}

std::string fullUserId(const std::string& userUtf8) {
    return plat::text::toUtf8(BuddyNameToJid(plat::text::fromUtf8(userUtf8), GetCurrentServer()));
}

int setAffiliation(const std::string& room, const std::string& user, const char* affiliation) {
    if (room.empty() || user.empty()) return 0;
    sendAdminIq(room, "set", "affiliation='" + std::string(affiliation) + "' jid='" + XmlEscaped(fullUserId(user)) + "'");
    return 1;
}

// TRUE tells the library that the stanza is handled and stops its own processing, so ids not made
// here must return FALSE.
gboolean onReceivingRoomAdminIq(PurpleConnection*, const char* type, const char* id, const char*, xmlnode* iq) {
    // Searching back from position 0 can match only at the start: talvor-room-7 passes,
    // x-talvor-room-7 does not.
    if (id == nullptr || std::string_view(id).rfind(kIqPrefix, 0) != 0) return FALSE;
    const auto it = g_roomAdminPending.find(id);
    if (it == g_roomAdminPending.end()) return TRUE;  // a reply nothing waits for
    // Moved out and erased before the call, since the reply may itself send a query and change the
    // map.
    const RawIqReply reply = std::move(it->second);
    g_roomAdminPending.erase(it);
    reply(type ? type : "", iq);
    return TRUE;
}

}  // namespace

// Apostrophes are escaped too, so a value cannot end the single-quoted attributes built here.
std::string XmlEscaped(const std::string& textUtf8) {
    char* e = g_markup_escape_text(textUtf8.c_str(), -1);
    std::string out = e;
    g_free(e);
    return out;
}

bool SendRawStanza(const std::string& stanzaXml) {
    PurpleConnection* connection = roomModerationConnection();
    // A connection still on its way has no stream to write into: writing
    // there would end it (and a registration under way with it).
    if (connection == nullptr || purple_connection_get_state(connection) != PURPLE_CONNECTED) return false;
    PurplePlugin* prpl = purple_connection_get_prpl(connection);
    PurplePluginProtocolInfo* info = prpl ? PURPLE_PLUGIN_PROTOCOL_INFO(prpl) : nullptr;
    if (info == nullptr || info->send_raw == nullptr) return false;
    info->send_raw(connection, stanzaXml.c_str(), static_cast<int>(stanzaXml.size()));
    return true;
}

// The counter is not reset by a detach, so ids run talvor-room-1, talvor-room-2 and so on without
// reuse after attaching again. childXml goes in as it is: callers escape its values.
std::string SendRawIq(const std::string& toUtf8, const char* type, const std::string& childXml, RawIqReply reply) {
    static unsigned serial = 0;
    const std::string id = std::string(kIqPrefix) + std::to_string(++serial);
    const std::string iq = "<iq type='" + std::string(type) + "' id='" + id + "' to='" + XmlEscaped(toUtf8) + "'>" +
                           childXml + "</iq>";
    if (!SendRawStanza(iq)) return {};
    // Stored only once the send succeeded, so a failed one leaves no entry that no answer would
    // remove.
    if (reply) g_roomAdminPending[id] = std::move(reply);
    return id;
}

void KickFromRoom(const std::string& roomUtf8, const std::string& userUtf8) {
    if (roomUtf8.empty() || userUtf8.empty()) return;
    // Members join rooms under their user name, and a room removes an
    // occupant by that name.
    const std::wstring nick = JidLeftOfAt(plat::text::fromUtf8(userUtf8));
    sendAdminIq(roomUtf8, "set", "nick='" + XmlEscaped(plat::text::toUtf8(nick)) + "' role='none'");
}

int AddToBlackList(const std::string& roomUtf8, const std::string& userUtf8) {
    return setAffiliation(roomUtf8, userUtf8, "outcast");
}

// Affiliation none lifts the outcast mark; it does not make the user a member of the room.
int RemoveFromBlackList(const std::string& roomUtf8, const std::string& userUtf8) {
    return setAffiliation(roomUtf8, userUtf8, "none");
}

// The completion runs only for a result: after an error answer or a failed send it is not called.
// A result without items gives an empty list.
void RequestBlackList(const std::string& roomUtf8, RoomIdListCompletion completion) {
    if (roomUtf8.empty() || !completion) return;
    sendAdminIq(roomUtf8, "get", "affiliation='outcast'", [completion = std::move(completion)](const char* type, xmlnode* iq) {
        if (std::string_view(type) != "result") return;
        std::vector<std::string> ids;
        xmlnode* query = xmlnode_get_child_with_namespace(iq, "query", kAdminNamespace);
        for (xmlnode* item = query ? xmlnode_get_child(query, "item") : nullptr; item; item = xmlnode_get_next_twin(item))
            if (const char* jid = xmlnode_get_attrib(item, "jid")) ids.emplace_back(jid);
        completion(ids);
    });
}

// Reads the occupants from the open chat at once and copies their ids, so the chat may close
// before the completion runs. Room r with the nick ann gives r/ann. Without an account or an open
// chat the completion is not called.
void RequestRoomMembers(const std::string& roomUtf8, RoomIdListCompletion completion) {
    PurpleAccount* account = GetCurrentAccount();
    if (account == nullptr || !completion) return;
    PurpleConversation* conversation =
        purple_find_conversation_with_account(PURPLE_CONV_TYPE_CHAT, roomUtf8.c_str(), account);
    if (conversation == nullptr) return;
    std::vector<std::string> ids;
    for (GList* u = purple_conv_chat_get_users(PURPLE_CONV_CHAT(conversation)); u; u = u->next)
        ids.push_back(roomUtf8 + "/" + purple_conv_chat_cb_get_name(static_cast<PurpleConvChatBuddy*>(u->data)));
    // Later, as a server's answer would come: the caller finishes its set-up first.
    auto* pending = new std::function<void()>([completion = std::move(completion), ids = std::move(ids)] {
        completion(ids);
    });
    // Returning FALSE makes the idle source run once; glib then calls the last function, which
    // deletes the heap copy.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return FALSE;
        },
        pending, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void AttachRoomModeration() {
    if (PurplePlugin* jabber = purple_find_prpl("prpl-jabber"))
        purple_signal_connect(jabber, "jabber-receiving-iq", &g_roomModerationHandle, PURPLE_CALLBACK(onReceivingRoomAdminIq), nullptr);
}

// Waiting replies are dropped without being called, which releases what they captured.
void DetachRoomModeration() {
    purple_signals_disconnect_by_handle(&g_roomModerationHandle);
    g_roomAdminPending.clear();
}
