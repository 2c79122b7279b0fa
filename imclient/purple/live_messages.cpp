/*
 * Exchanges the messages of live rooms as group chat stanzas carrying an extra live element, and
 * reports room events to the one listener kept in the purple slots. Outgoing calls meet in
 * sendLive. Incoming stanzas are caught by signals of the XMPP plug-in before the library handles
 * them, while plain messages and member changes come in through the Notify functions. Two sets of
 * room ids carry what one signal learned, a room created or a kick, to later signals and queries.
 * AttachLiveMessages connects the signals and DetachLiveMessages undoes that and empties the sets.
 */
#include "purple/live_messages.h"

#include <cstdlib>
#include <set>
#include <string_view>

#include <purple.h>

#include "purple/purple_slots.h"
#include "purple/room_services.h"

namespace {

int g_liveHandle;
// Rooms (full ids, lower case) whose own join the server answered with 201.
std::set<std::string> g_roomsCreatedByJoin;
// Rooms whose own removal was a kick or ban; their later leaving is no
// loss of connection.
std::set<std::string> g_roomsKicked;

// Folds case as UTF-8, so that ids taken from stanzas and names taken from conversations give the
// same key in the room sets.
std::string liveLower(std::string text) {
    char* folded = g_utf8_strdown(text.c_str(), -1);
    text = folded;
    g_free(folded);
    return text;
}

// Cuts at the first slash and lowers the rest: "Room@Srv/Ann" becomes "room@srv". An id without a
// slash is kept whole, and null gives an empty string.
std::string liveBare(const char* jid) {
    if (jid == nullptr) return {};
    const std::string_view id(jid);
    return liveLower(std::string(id.substr(0, id.find('/'))));
}

// The part after the first slash, with its case kept because it is the sender's name in the room:
// "r@s/a/b" gives "a/b".
std::string liveResource(const char* jid) {
    if (jid == nullptr) return {};
    const std::string_view id(jid);
    const auto slash = id.find('/');
    return slash == std::string_view::npos ? std::string() : std::string(id.substr(slash + 1));
}

// Circle chats have the same conversation type and are told apart by name. Null is accepted, so a
// failed lookup can be passed in directly.
bool isLiveRoom(PurpleConversation* conversation) {
    return conversation != nullptr && purple_conversation_get_type(conversation) == PURPLE_CONV_TYPE_CHAT &&
           !IsCircleChatName(purple_conversation_get_name(conversation));
}

// Quotes are escaped too, which lets the result stand inside the single-quoted attributes of
// sendLive.
std::string liveEscaped(const std::string& text) {
    char* e = g_markup_escape_text(text.c_str(), -1);
    std::string out = e;
    g_free(e);
    return out;
}

// The attributes beyond the kind, as name="escaped value".
using LiveAttributes = std::initializer_list<std::pair<const char*, std::string>>;

// Callers pass body and attribute values unescaped, since escaping happens here and doing it twice
// would show up in the text. `kind` and the attribute names go in as they are, so they must be
// plain literals. A result of 1 means the stanza was handed to the connection; nothing is reported
// to the listener here, and the sender's own message reaches it when the room sends the stanza
// back.
int sendLive(PurpleConversation* conversation, const char* kind, const std::string& body, LiveAttributes attributes) {
    if (!isLiveRoom(conversation)) return 0;
    PurpleConnection* connection = purple_conversation_get_gc(conversation);
    if (connection == nullptr || !PURPLE_CONNECTION_IS_CONNECTED(connection)) return 0;
    PurplePlugin* prpl = purple_connection_get_prpl(connection);
    PurplePluginProtocolInfo* info = prpl ? PURPLE_PLUGIN_PROTOCOL_INFO(prpl) : nullptr;
    // Sending raw stanzas is an optional operation of a protocol plug-in.
    if (info == nullptr || info->send_raw == nullptr) return 0;
    // Counts on across restarts of the core, so the ids "talvor-live-1", "talvor-live-2" and so on
    // do not start over within one process.
    static unsigned serial = 0;
    std::string element = std::string("<live xmlns='") + kLiveNamespace + "' type='" + kind + "'";
    for (const auto& [name, value] : attributes) element += std::string(" ") + name + "='" + liveEscaped(value) + "'";
    element += "/>";
    const std::string stanza = "<message type='groupchat' id='talvor-live-" + std::to_string(++serial) + "' to='" +
                               liveEscaped(purple_conversation_get_name(conversation)) + "'><body>" +
                               liveEscaped(body) + "</body>" + element + "</message>";
    info->send_raw(connection, stanza.c_str(), static_cast<int>(stanza.size()));
    return 1;
}

// Looks for the current delay element first, then for the older form. `delayed` follows from the
// element alone: one without a stamp still marks the message as delayed, but its time is then the
// present. Stamps are read as UTC.
std::time_t liveDelayStamp(xmlnode* message, bool& delayed) {
    xmlnode* delay = xmlnode_get_child_with_namespace(message, "delay", "urn:xmpp:delay");
    if (delay == nullptr) delay = xmlnode_get_child_with_namespace(message, "x", "jabber:x:delay");
    delayed = delay != nullptr;
    const char* stamp = delay ? xmlnode_get_attrib(delay, "stamp") : nullptr;
    return stamp ? purple_str_to_time(stamp, TRUE, nullptr, nullptr, nullptr) : std::time(nullptr);
}

std::string liveAttribute(xmlnode* node, const char* name) {
    const char* value = xmlnode_get_attrib(node, name);
    return value ? value : "";
}

// Returning TRUE stops the library from handling the message, and FALSE lets it go on. Ordinary
// chat, and any stanza without the live element, therefore passes through untouched.
gboolean onLiveMessageArriving(PurpleConnection* connection, const char* type, const char*, const char* from,
                               const char*, xmlnode* message) {
    if (type == nullptr || std::string_view(type) != "groupchat") return FALSE;
    xmlnode* live = xmlnode_get_child_with_namespace(message, "live", kLiveNamespace);
    if (live == nullptr) return FALSE;
    // A message of ours: the chat library would show its body as plain
    // chat, so it stops here whether or not a room takes it.
    PurpleAccount* account = purple_connection_get_account(connection);
    PurpleConversation* conversation =
        purple_find_conversation_with_account(PURPLE_CONV_TYPE_CHAT, liveBare(from).c_str(), account);
    if (!isLiveRoom(conversation) || GetPurpleSlots().liveEvents == nullptr) return TRUE;
    LiveMessage out;
    out.kind = liveAttribute(live, "type");
    out.senderUtf8 = liveResource(from);
    if (xmlnode* body = xmlnode_get_child(message, "body")) {
        char* text = xmlnode_get_data(body);
        out.textUtf8 = text ? text : "";
        g_free(text);
    }
    out.buddyUtf8 = liveAttribute(live, "buddy");
    // A missing id reads as an empty string and becomes 0, the same as an id sent as 0.
    out.id = static_cast<int>(std::strtol(liveAttribute(live, "id").c_str(), nullptr, 10));
    out.codeUtf8 = liveAttribute(live, "code");
    out.chartUtf8 = liveAttribute(live, "chart");
    out.time = liveDelayStamp(message, out.delayed);
    GetPurpleSlots().liveEvents->OnLiveMessage(conversation, out);
    return TRUE;
}

// A presence can carry several status elements side by side, so all of them are searched and not
// just the first.
bool liveHasStatus(xmlnode* x, const char* code) {
    for (xmlnode* status = xmlnode_get_child(x, "status"); status; status = xmlnode_get_next_twin(status))
        if (const char* c = xmlnode_get_attrib(status, "code"); c && std::string_view(c) == code) return true;
    return false;
}

// Only observes: each path returns FALSE, so the library still processes the presence. An own join
// with 201 records the room as created; an own leave removes that record, and with 307 (kick) or
// 301 (ban) it also reports a kick.
gboolean onLivePresenceArriving(PurpleConnection* connection, const char* type, const char* from,
                                xmlnode* presence) {
    xmlnode* x = xmlnode_get_child_with_namespace(presence, "x", "http://jabber.org/protocol/muc#user");
    // Status 110 marks the presence of the own occupant.
    if (x == nullptr || from == nullptr || !liveHasStatus(x, "110")) return FALSE;
    const std::string room = liveBare(from);
    const bool unavailable = type != nullptr && std::string_view(type) == "unavailable";
    if (!unavailable) {
        if (liveHasStatus(x, "201")) g_roomsCreatedByJoin.insert(room);
        return FALSE;
    }
    g_roomsCreatedByJoin.erase(room);
    if (!liveHasStatus(x, "307") && !liveHasStatus(x, "301")) return FALSE;
    // The mark is set before the library goes on with this presence and marks the room left.
    // onLiveConversationUpdated then finds it and does not report the same removal again. It is
    // set even when no listener is installed.
    g_roomsKicked.insert(room);
    PurpleConversation* conversation = purple_find_conversation_with_account(
        PURPLE_CONV_TYPE_CHAT, room.c_str(), purple_connection_get_account(connection));
    if (isLiveRoom(conversation) && GetPurpleSlots().liveEvents != nullptr) GetPurpleSlots().liveEvents->OnKicked(conversation);
    return FALSE;
}

// The chat library marks a room left when the room let the account go and
// when the connection ended; both reach here.
void onLiveConversationUpdated(PurpleConversation* conversation, PurpleConvUpdateType type, gpointer) {
    if (type != PURPLE_CONV_UPDATE_CHATLEFT || !isLiveRoom(conversation)) return;
    const std::string room = liveLower(purple_conversation_get_name(conversation));
    g_roomsCreatedByJoin.erase(room);
    // Erasing both tests and consumes the mark: a kicked room gives 1 and stops here, while the
    // next time the same room is left without a kick gives 0 and is reported through OnOwnRemoval.
    if (g_roomsKicked.erase(room) != 0) return;
    if (isLiveRoom(conversation) && GetPurpleSlots().liveEvents != nullptr) GetPurpleSlots().liveEvents->OnOwnRemoval(conversation);
}

// Runs for one-to-one conversations as well, where erasing an unknown name does nothing. Dropping
// both marks keeps a later conversation of the same room from inheriting them.
void onLiveConversationDeleting(PurpleConversation* conversation, gpointer) {
    const std::string room = liveLower(purple_conversation_get_name(conversation));
    g_roomsCreatedByJoin.erase(room);
    g_roomsKicked.erase(room);
}

}  // namespace

// The pointer is stored without taking ownership, so the listener must be reset to null before it
// is destroyed. With null set, room events are not reported.
void SetLiveRoomEvents(ILiveRoomEvents* events) { GetPurpleSlots().liveEvents = events; }
ILiveRoomEvents* GetLiveRoomEvents() { return GetPurpleSlots().liveEvents; }

int SendLiveMessage(PurpleConversation* conversation, const std::string& textUtf8) {
    return textUtf8.empty() ? 0 : sendLive(conversation, "live", textUtf8, {});
}

int SendLiveChat(PurpleConversation* conversation, const std::string& textUtf8) {
    return textUtf8.empty() ? 0 : sendLive(conversation, "chat", textUtf8, {});
}

// `buddyUtf8` travels as an attribute beside the text and arrives in the buddyUtf8 field of the
// LiveMessage.
int SendLiveQuestion(PurpleConversation* conversation, const std::string& buddyUtf8, const std::string& textUtf8) {
    return textUtf8.empty() ? 0 : sendLive(conversation, "question", textUtf8, {{"buddy", buddyUtf8}});
}

int SendLiveAnswer(PurpleConversation* conversation, const std::string& textUtf8) {
    return textUtf8.empty() ? 0 : sendLive(conversation, "answer", textUtf8, {});
}

// The code is sent twice, as the body and as an attribute, so a client that does not know the live
// element still shows it as text. An empty chart is sent as an empty attribute, which the receiver
// reads just like a missing one. The id makes the trip as text: 7 goes out as "7" and strtol turns
// it back into 7.
int SendLiveShareList(int id, PurpleConversation* conversation, const std::string& codeUtf8,
                      const std::string& chartUtf8) {
    if (codeUtf8.empty()) return 0;
    return sendLive(conversation, "share-list", codeUtf8,
                    {{"id", std::to_string(id)}, {"code", codeUtf8}, {"chart", chartUtf8}});
}

int SendLiveFormula(const std::string& codeUtf8, PurpleConversation* conversation) {
    return codeUtf8.empty() ? 0 : sendLive(conversation, "formula", codeUtf8, {{"code", codeUtf8}});
}

// Expects the full room id without a sender part, because the case is folded but nothing after a
// slash is cut off. The answer stays true until the account leaves the room, its conversation is
// deleted or the signals are detached.
bool WasRoomCreatedByOwnJoin(const std::string& roomUtf8) {
    return g_roomsCreatedByJoin.count(liveLower(roomUtf8)) != 0;
}

// Gives an ordinary room message the same kind that SendLiveChat uses, so the listener handles
// both alike. Stanzas with the live element do not come this way, since onLiveMessageArriving
// stops them earlier.
void NotifyLiveRoomPlainMessage(PurpleConversation* conversation, const char* senderUtf8, const char* textUtf8,
                                int flags, std::time_t time) {
    if (!isLiveRoom(conversation) || GetPurpleSlots().liveEvents == nullptr || textUtf8 == nullptr) return;
    // Errors and notices of the chat library are no one's chat.
    if (flags & (PURPLE_MESSAGE_ERROR | PURPLE_MESSAGE_SYSTEM)) return;
    LiveMessage message;
    message.kind = "chat";
    message.senderUtf8 = senderUtf8 ? senderUtf8 : "";
    message.textUtf8 = textUtf8;
    // The flags are a bit mask: a received, delayed message has 0x402, passes the error and system
    // test above and sets `delayed`.
    message.delayed = (flags & PURPLE_MESSAGE_DELAYED) != 0;
    message.time = time;
    GetPurpleSlots().liveEvents->OnLiveMessage(conversation, message);
}

// Here the list holds the library's member records, so name and flags come straight from them;
// NotifyLiveRoomMembersLeft gets bare names and has to look the flags up.
void NotifyLiveRoomMembers(PurpleConversation* conversation, GList* chatBuddies, bool entered) {
    if (!isLiveRoom(conversation) || GetPurpleSlots().liveEvents == nullptr) return;
    for (GList* it = chatBuddies; it != nullptr; it = it->next) {
        auto* buddy = static_cast<PurpleConvChatBuddy*>(it->data);
        if (buddy->name != nullptr) GetPurpleSlots().liveEvents->OnMemberChanged(conversation, buddy->name, buddy->flags, entered);
    }
}

void NotifyLiveRoomMembersLeft(PurpleConversation* conversation, GList* names) {
    if (!isLiveRoom(conversation) || GetPurpleSlots().liveEvents == nullptr) return;
    PurpleConvChat* chat = PURPLE_CONV_CHAT(conversation);
    for (GList* it = names; it != nullptr; it = it->next) {
        const char* name = static_cast<const char*>(it->data);
        if (name == nullptr) continue;
        // The member is still listed while the operation runs: its flags
        // tell whether the owner or an operator left.
        GetPurpleSlots().liveEvents->OnMemberChanged(conversation, name, purple_conv_chat_user_get_flags(chat, name), false);
    }
}

// Needs the core's plug-ins to be loaded already. Without the XMPP plug-in the two conversation
// signals are still connected, and the stanza handlers stay idle.
void AttachLiveMessages() {
    if (PurplePlugin* jabber = purple_find_prpl("prpl-jabber")) {
        purple_signal_connect(jabber, "jabber-receiving-message", &g_liveHandle,
                              PURPLE_CALLBACK(onLiveMessageArriving), nullptr);
        purple_signal_connect(jabber, "jabber-receiving-presence", &g_liveHandle,
                              PURPLE_CALLBACK(onLivePresenceArriving), nullptr);
    }
    void* conversations = purple_conversations_get_handle();
    purple_signal_connect(conversations, "conversation-updated", &g_liveHandle,
                          PURPLE_CALLBACK(onLiveConversationUpdated), nullptr);
    purple_signal_connect(conversations, "deleting-conversation", &g_liveHandle,
                          PURPLE_CALLBACK(onLiveConversationDeleting), nullptr);
}

// ShutdownLibpurple calls this before it ends the core, so rooms closed by that end are not
// reported to the listener as lost. The listener itself stays installed.
void DetachLiveMessages() {
    // One call drops the connections of both the plug-in and the conversations, as they share this
    // handle.
    purple_signals_disconnect_by_handle(&g_liveHandle);
    g_roomsCreatedByJoin.clear();
    g_roomsKicked.clear();
}
