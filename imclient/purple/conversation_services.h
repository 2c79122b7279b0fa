#pragma once
// Conversations and chat rooms: the per-conversation record the windows
// read, sending, joining rooms.
//
// Threads: UI thread only.
#include <string>

#include "purple/purple_types.h"

// The window showing a conversation, as the core reaches it: the buddy's
// presence, picture and alias changes of a one-to-one chat.
class IConversationWindow {
public:
    virtual ~IConversationWindow() = default;
    virtual void UpdatePortrait() = 0;
    virtual void UpdateStatusTip() = 0;
    virtual void UpdateTitle() = 0;
};

// Made for every conversation when it is created (its UI data); freed when
// it is destroyed. The write operations keep the last written message.
struct ConversationUiData {
    PurpleConversation* conversation = nullptr;
    std::string timeText;       // "%Y-%m-%d %H:%M:%S", local time
    std::string senderUtf8;     // who wrote it
    std::wstring storedMessage; // the stored message form (HTML unescaped)
    int flags = 0;              // chat-library flags: 1 sent, 2 received
    bool delayed = false;       // an older message the server replays
    IConversationWindow* chatWindow = nullptr;  // set and cleared by the window
};

ConversationUiData* GetConversationUiData(PurpleConversation* conversation);

// Hands the stored message form to the IM send of the conversation (flag
// 1, sent). The chat library speaks HTML: the text goes escaped, so it
// arrives unchanged. False when the conversation is not an IM or its
// account is not connected.
bool SendInstantMessage(PurpleConversation* conversation, const std::wstring& storedMessage);
// Opens (or finds) the IM conversation with `userIdUtf8` on `account` and
// presents it through the main window. None for a missing argument.
PurpleConversation* OpenImWithUser(const std::string& userIdUtf8, PurpleAccount* account);

// Sends the UTF-8 message into the chat conversation; 0 when its account is
// not connected or it is no chat.
int SendChatMessage(const std::string& messageUtf8, PurpleConversation* conversation);
// Joins `room` on `server` as `handle`; an existing chat conversation of
// that room is presented first.
void JoinChatRoom(PurpleAccount* account, const std::string& room, const std::string& server,
                  const std::string& handle);
// "conference." and the signed-on account's server.
std::wstring GetConferenceServer();
// Non-zero when a chat conversation of that room exists on the account.
int IsRoomJoined(PurpleAccount* account, const std::string& roomUtf8);

// Leaves the chat room and destroys its conversation (its window goes).
void LeaveChatRoom(PurpleConversation* conversation);

// Routes the buddy signals (signed on or off, status, picture, alias) to
// the window of the one-to-one chat with that buddy; at the core's start.
void ConnectBuddySignals();

// The message text of a received body: the chat library's HTML back to
// the text that was sent (entities decoded, line breaks restored).
std::string UnescapeMessageHtml(const char* html);
