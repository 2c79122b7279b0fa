#pragma once
// What the circle windows read of the circle layer and ask of it, in one
// place: the circle of a chat, its members, the member-list request and
// the changes a window follows, kicking a member, creating a circle.
//
// Threads: UI thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "circle/circle_chat_members.h"
#include "purple/purple_types.h"

struct PurpleCircle;

namespace plat {
class Image;
}

// The circle of a circle chat as a window shows it.
struct CircleChatCircle {
    const void* node = nullptr;  // the circle layer's circle node
    std::wstring name;           // the circle's name
    std::string ownerJidUtf8;    // its owner's user id
    bool ownedByMe = false;      // the signed-on user's role is "owner"
    bool quiet = false;          // "接收不提示信息": messages open no window
};

// The circle of the chat conversation; false when it is none.
bool FindCircleChatCircle(PurpleConversation* conversation, CircleChatCircle& circle);
// The chat conversation of a circle of the circle tree; none when the
// circle has no chat (yet).
PurpleConversation* FindCircleTreeNodeChat(PurpleCircle* circle);
// Joins the circle's chat; the name its conversation will have, empty when
// nothing was sent.
std::string JoinCircleTreeNodeChat(PurpleCircle* circle);

// The members of the circle node as they stand (at most 201).
std::vector<CircleChatMember> CollectCircleChatMembers(const void* circleNode);
// Asks the server for the members; the circle node reports the list.
void RequestCircleChatMembers(const CircleChatCircle& circle);
// The member's own picture file, else the default portrait.
std::shared_ptr<plat::Image> LoadCircleMemberPortrait(const std::string& memberUtf8);

// What a window follows of a circle node: the member list arrived, a
// member's presence or picture changed, a member was removed.
struct CircleChatWatch {
    std::function<void(int received)> memberListReceived;
    std::function<void(const std::string& member, int joined)> presenceChanged;
    std::function<void(const std::string& member)> iconChanged;
    std::function<void(const std::string& member)> memberRemoved;
};
// Follows the node until the returned token is released.
std::shared_ptr<void> WatchCircleChatNode(const void* circleNode, CircleChatWatch watch);

// Sends the stored form into the circle's chat as it stands (escaped for
// the chat library, no links made of it); false when the account is not
// connected or the conversation is no chat.
bool SendCircleChatMessage(PurpleConversation* conversation, const std::wstring& stored);

// Removes a member (user id) from the signed-on user's circle.
void KickCircleChatMember(const std::string& memberUtf8, const std::wstring& circleName);
// Asks the circle layer to create a circle.
void RequestCreateCircle(const std::wstring& name, const std::wstring& description);

// Where the functions above get their answers: the circle layer unless
// another source is installed (tests drive the windows through one).
class ICircleChatSource {
public:
    virtual ~ICircleChatSource() = default;
    virtual bool FindCircle(PurpleConversation* conversation, CircleChatCircle& circle) = 0;
    virtual PurpleConversation* TreeNodeChat(PurpleCircle* circle) = 0;
    virtual std::string JoinTreeNodeChat(PurpleCircle* circle) = 0;
    virtual std::vector<CircleChatMember> Members(const void* circleNode) = 0;
    virtual void RequestMembers(const CircleChatCircle& circle) = 0;
    virtual std::shared_ptr<plat::Image> MemberPortrait(const std::string& memberUtf8) = 0;
    virtual std::shared_ptr<void> Watch(const void* circleNode, CircleChatWatch watch) = 0;
    virtual void Kick(const std::string& memberUtf8, const std::wstring& circleName) = 0;
    virtual void Create(const std::wstring& name, const std::wstring& description) = 0;
};
// Null: the circle layer again.
void SetCircleChatSource(ICircleChatSource* source);
