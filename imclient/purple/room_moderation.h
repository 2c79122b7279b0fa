#pragma once
// Moderation of chat rooms by the signed-on account: kicking a member and
// the room's black list (the members banned from it), and the member list
// of a joined room. Room names are full room ids ("trading@conference.host").
//
// Threads: UI thread only; completions come on it too.
#include <functional>
#include <string>
#include <vector>

using RoomIdListCompletion = std::function<void(const std::vector<std::string>& idsUtf8)>;

// Removes the member, named by user name, from the room. Nothing without a
// signed-on account or for an empty name.
void KickFromRoom(const std::string& roomUtf8, const std::string& userUtf8);
// 0 when either name is empty; otherwise bans the user (lifts the ban) and
// returns 1, also when nothing could be sent for want of a connection.
int AddToBlackList(const std::string& roomUtf8, const std::string& userUtf8);
int RemoveFromBlackList(const std::string& roomUtf8, const std::string& userUtf8);
// The room's banned user ids, from the server; no completion without a
// connection, and none when the server refuses.
void RequestBlackList(const std::string& roomUtf8, RoomIdListCompletion completion);
// The room ids ("room@server/nick") of the members in the signed-on
// account's conversation of the room, delivered later; no completion when
// the account has not joined the room.
void RequestRoomMembers(const std::string& roomUtf8, RoomIdListCompletion completion);

// Raw IQs of our own over the signed-on account's connection (the chat
// library keeps its IQ calls to itself): sends <iq type to>childXml</iq>
// and hands the reply (type "result" or "error", the iq element) to
// `reply` once, when it comes. The id, empty when nothing was sent (no
// connection). Replies still waiting when the core ends are dropped.
typedef struct _xmlnode xmlnode;
using RawIqReply = std::function<void(const char* type, xmlnode* iq)>;
std::string SendRawIq(const std::string& toUtf8, const char* type, const std::string& childXml, RawIqReply reply);
// Sends a complete stanza; false without a connection.
bool SendRawStanza(const std::string& stanzaXml);
// Text made safe for an XML attribute or element.
std::string XmlEscaped(const std::string& textUtf8);

// Called by the core's start and end: watches the replies.
void AttachRoomModeration();
void DetachRoomModeration();
