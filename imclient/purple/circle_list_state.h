#pragma once
// The circle list's nodes as the circle services and the list share them
// (inside imclient_purple only).
#include <memory>
#include <string>
#include <vector>

#include "purple/circle_services.h"

// The signed-on account's circles, in list order.
std::vector<std::unique_ptr<PurpleCircle>>& CircleNodes();
// A new circle node (with its adapter and stored settings), shown in the
// main window's tree.
PurpleCircle* AddCircleNode(const std::string& ownerJid, const std::string& name, const std::string& role,
                            const std::string& description);
// Leaves its chat, takes it off the tree and deletes it.
void DropCircleNode(PurpleCircle* circle);
void ClearCircleNodes();
// Asks the server for the account's circles, adds the missing ones and
// enters every circle's chat room, so that a message in a circle the user
// has not opened in this run still reaches him.
void LoadOwnCircles();
// Enters the circle's chat room without presenting anything; nothing when
// its conversation exists already.
void JoinCircleChatQuietly(PurpleCircle* circle);
// The list's UI operations: a circle's item is inserted or relabelled, or
// removed; a member's change updates its circle.
void ClistUpdateNode(PurpleClistNode* node);
void ClistRemoveNode(PurpleClistNode* node);
