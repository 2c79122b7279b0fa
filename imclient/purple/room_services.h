#pragma once
// Chat-room questions of the windows that the chat library answers.
//
// Threads: UI thread only.
#include <string>

#include "purple/purple_types.h"

// Circle chats are named "circle|user|server|circle name".
bool IsCircleChatName(const std::string& chatNameUtf8);
// user@server of a circle chat name; empty for any other name.
std::wstring GetCircleChatOwnerJid(const std::string& chatNameUtf8);
std::wstring GetCircleChatCircleName(const std::string& chatNameUtf8);

// The user carries the operator (founder) flag in the room. Circle chats
// are refused (assertion line "!bIsCircleChat").
bool IsChatRoomOperator(PurpleConversation* conversation, const std::string& userUtf8);
bool IsChatRoomFounder(PurpleConversation* conversation, const std::string& userUtf8);
