#pragma once
// Buddy-list services of the signed-on account.
//
// Threads: UI thread only.
#include <string>
#include <vector>

#include "purple/purple_types.h"

// Completes the user name to a user id and opens the add-friend dialog.
// `account` may be none (the find-contact dialog, the live rooms).
void RequestAddBuddy(PurpleAccount* account, const std::string& userUtf8, const char* group, const char* alias);

// Adds the buddy to the group (made when missing; with an empty group name
// the buddy's present group) and sends the friend request with the
// verification message. Nothing without a signed-on account.
void AddBuddyToGroup(const std::string& groupUtf8, const std::string& userIdUtf8, const std::string& aliasUtf8,
                     const std::string& messageUtf8);
// 0 for an empty name, 2 when the group exists, 1 when it was made.
int AddGroup(const std::string& groupUtf8);

// The signed-on account's buddy of that name; none when it has none.
PurpleBuddy* FindBuddy(const std::string& userUtf8);
bool IsInBuddyList(const std::string& userUtf8);
// Connected account and online buddy, or a relation that allows chatting
// (bit 4 set, bit 2 clear). A null buddy answers false.
bool IsBuddyChatAllowed(PurpleBuddy* buddy);
bool IsUserChatAllowed(const std::string& userUtf8);
// -1 no buddy or chatting not allowed, 1 online on a connected account,
// else 0.
int GetUserOnlineState(const std::string& userUtf8);

// Names of the signed-on account's ordinary groups in list order, each
// cut at its first '$'.
void CollectGroupNames(std::vector<std::wstring>& names);
std::wstring GetGroupDisplayName(PurpleGroup* group);
std::wstring GetBuddyAliasText(PurpleBuddy* buddy);
std::wstring GetBuddyStatusName(PurpleBuddy* buddy);

// The relation flags of a buddy (set by the server's roster extension).
inline constexpr const char* kBuddyRelationSetting = "relation";

// The file of the buddy's picture in the chat library's icon cache; empty
// when the user is no buddy or has no picture.
#include <filesystem>
std::filesystem::path GetBuddyIconFile(const std::string& userUtf8);
// Asks the user again to authorise the signed-on account (a subscription
// request), for a buddy whose authorisation is missing.
void QueryBuddyForMenu(PurpleBuddy* buddy);

// Buddy-list changes, also on the server.
void RemoveBuddy(PurpleBuddy* buddy);
void RemoveGroup(PurpleGroup* group);
void MoveBuddyToGroup(PurpleBuddy* buddy, const std::string& groupUtf8);
// A group is renamed (non-zero when a group of the new name exists, which
// is left as it is); a contact or buddy gets the name as its alias.
int RenameBlistNode(PurpleBlistNode* node, const std::string& nameUtf8);
// The alias stored in the buddy record; empty when none.
std::wstring GetBuddyLocalAlias(PurpleBuddy* buddy);
// A chat node's name; empty for none.
std::wstring GetChatNodeName(PurpleBlistNode* node);

// The title and the log files of the history with `name` (kind 1: a
// circle's chat), handed to the main window's history window.
void OpenHistoryWindow(PurpleAccount* account, int kind, const std::string& nameUtf8);
// The title of that history window: "圈子" + circle, "好友" + user for a
// buddy, else "陌生人" + user.
std::wstring HistoryTitle(PurpleAccount* account, int kind, const std::string& nameUtf8);
