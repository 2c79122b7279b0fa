#pragma once
// Live messages: what the live rooms send and receive in their chat room
// besides plain chat. Each is a groupchat message whose body is the text
// and which carries our element
//   <live xmlns="urn:xmpp:talvor:live" type="live|chat|question|answer|
//         share-list|formula" [buddy=".."] [id=".."] [code=".."] [chart=".."]/>
// The room replays its history to those who join later with XEP-0203
// delay stamps: such messages arrive marked delayed.
//
// The rooms' library installs the receiver of what happens in the rooms
// (SetLiveRoomEvents); the chat library's callbacks reach it through here.
// Circle chats are never live rooms and are left out.
//
// Threads: UI thread only.
#include <ctime>
#include <string>

#include "purple/purple_types.h"

typedef struct _GList GList;

inline constexpr const char* kLiveNamespace = "urn:xmpp:talvor:live";

// One received message of a live room: a live message of one of the six
// kinds, or a plain chat message (kind "chat").
struct LiveMessage {
    std::string kind;
    std::string senderUtf8;  // the member's room nick
    std::string textUtf8;
    std::string buddyUtf8;   // "question": the asker's account
    int id = 0;              // "share-list"
    std::string codeUtf8;    // "share-list", "formula"
    std::string chartUtf8;   // "share-list"
    bool delayed = false;
    std::time_t time = 0;
};

class ILiveRoomEvents {
public:
    virtual ~ILiveRoomEvents() = default;
    virtual void OnLiveMessage(PurpleConversation* room, const LiveMessage& message) = 0;
    // A member entered or left (the chat library's member flags).
    virtual void OnMemberChanged(PurpleConversation* room, const std::string& nickUtf8, int flags, bool entered) = 0;
    // The own account is no longer in the room (connection lost or left).
    virtual void OnOwnRemoval(PurpleConversation* room) = 0;
    // The room removed or banned the own account.
    virtual void OnKicked(PurpleConversation* room) = 0;
};

// Installed by the rooms' library; null removes it.
void SetLiveRoomEvents(ILiveRoomEvents* events);
ILiveRoomEvents* GetLiveRoomEvents();

// Each sends into the room's conversation; 1 when sent, 0 for a missing
// conversation or text, a circle chat or no connection.
int SendLiveMessage(PurpleConversation* conversation, const std::string& textUtf8);
int SendLiveChat(PurpleConversation* conversation, const std::string& textUtf8);
int SendLiveQuestion(PurpleConversation* conversation, const std::string& buddyUtf8, const std::string& textUtf8);
int SendLiveAnswer(PurpleConversation* conversation, const std::string& textUtf8);
int SendLiveShareList(int id, PurpleConversation* conversation, const std::string& codeUtf8,
                      const std::string& chartUtf8);
int SendLiveFormula(const std::string& codeUtf8, PurpleConversation* conversation);

// True when the own join of the room (full room id) created it: the server
// answered the join with status 201. A room that only the own join made did
// not exist.
bool WasRoomCreatedByOwnJoin(const std::string& roomUtf8);

// Called by the chat-room UI operations.
void NotifyLiveRoomPlainMessage(PurpleConversation* conversation, const char* senderUtf8, const char* textUtf8,
                                int flags, std::time_t time);
void NotifyLiveRoomMembers(PurpleConversation* conversation, GList* chatBuddies, bool entered);
void NotifyLiveRoomMembersLeft(PurpleConversation* conversation, GList* names);

// Called by the core's start and end: watches the messages and presences.
void AttachLiveMessages();
void DetachLiveMessages();
