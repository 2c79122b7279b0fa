#pragma once
// Circles: groups of users around an owner (an expert), kept by our server
// module and spoken to with IQs and messages of the namespace
// kCircleNamespace. The circle list is the client's own tree beside the
// chat library's buddy list: circle nodes (the signed-on user's circles,
// role "owner" or "member") and under each its member nodes.
//
// A circle's chat is a persistent members-only room of the conference
// service whose node is the four fields "circle|owner user|owner
// server|circle name" (CircleChatRoomNode): circle names may not hold any
// character a room node refuses, nor capitals, so the four fields are a
// valid node as they stand.
//
// Threads: UI thread only; replies come on it too.
#include <memory>
#include <string>
#include <vector>

#include "purple/purple_types.h"
#include "signals.h"

inline constexpr const char* kCircleNamespace = "urn:xmpp:talvor:circle";
// A user owns at most this many circles; the server checks it too.
inline constexpr int kMaxOwnedCircles = 3;
// A circle holds fewer members than this.
inline constexpr int kCircleMemberLimit = 200;

class CCircleNode;

// ---- The circle list (the chat library's circle extension, ours) ----

struct PurpleClistNode {
    enum Type { kCircle, kMember };
    explicit PurpleClistNode(Type t) : type(t) {}
    virtual ~PurpleClistNode() = default;
    PurpleClistNode(const PurpleClistNode&) = delete;
    PurpleClistNode& operator=(const PurpleClistNode&) = delete;

    const Type type;
    PurpleClistNode* parent = nullptr;
    std::vector<std::unique_ptr<PurpleClistNode>> children;
    // Node settings: booleans ("circle_msg_receive_not_flash") and texts
    // ("buddy_icon"). Booleans of circles are kept across sign-ons in the
    // user folder (circles.xml).
    std::vector<std::pair<std::string, bool>> bools;
    std::vector<std::pair<std::string, std::string>> strings;
};

// A circle of the signed-on account.
struct PurpleCircle : PurpleClistNode {
    PurpleCircle() : PurpleClistNode(kCircle) {}
    ~PurpleCircle() override;  // deletes the UI adapter
    std::string name;      // lower case
    std::string role;      // "owner" or "member"
    std::string ownerJid;  // user@server
    std::string description;
    PurpleAccount* account = nullptr;
    CCircleNode* ui_data = nullptr;  // the UI adapter, owned by the circle
};

// A member of a circle.
struct PurpleMember : PurpleClistNode {
    PurpleMember() : PurpleClistNode(kMember) {}
    std::string name;  // user@server
    PurpleAccount* account = nullptr;
    bool online = false;
};

// Loads the circle settings of the user folder and, once an account signs
// on, asks the server for the account's circles (the list fills as the
// reply comes). Called once per core start.
void purple_clist_load();
bool purple_clist_node_get_bool(PurpleClistNode* node, const char* key);
void purple_clist_node_set_bool(PurpleClistNode* node, const char* key, bool value);
const char* purple_clist_node_get_string(PurpleClistNode* node, const char* key);
void purple_clist_node_set_string(PurpleClistNode* node, const char* key, const char* value);
PurpleClistNode* purple_clist_node_get_first_child(PurpleClistNode* node);
PurpleClistNode* purple_clist_node_get_sibling_next(PurpleClistNode* node);
// The account's circle of that name, owner and role; any role or owner
// when null. Null when there is none.
PurpleCircle* purple_find_circle(const char* name, const char* role, const char* ownerJid, PurpleAccount* account);
PurpleCircle* purple_member_get_circle(PurpleMember* member);
const char* purple_member_get_name(PurpleMember* member);
// The account's circles in list order (for the windows and tests).
std::vector<PurpleCircle*> purple_clist_get_circles();

// ---- UI adapter ----

// One per circle: the circle chat window and the information window
// listen to it.
class CCircleNode {
public:
    explicit CCircleNode(PurpleCircle* circle) : circle_(circle) {}
    PurpleCircle* Circle() const { return circle_; }

    // Member presence changed (member name; 1 joined, 0 left).
    ui::signal2<const std::string&, int> SigMemberPresence;
    // The member list arrived (member names, 1 when complete).
    ui::signal2<const std::vector<std::string>&, int> SigMemberListReceived;
    // A member's picture changed (member name, 0).
    ui::signal2<const std::string&, int> SigMemberIconChanged;
    // A member was removed (member name, 0).
    ui::signal2<const std::string&, int> SigMemberRemoved;

private:
    PurpleCircle* circle_;
};

// ---- Asynchronous requests ----

// A circle of the server's list: four UTF-8 texts.
struct CircleRecord {
    std::string key;  // "owner user/circle name": unique per circle
    std::string name;
    std::string ownerJid;
    std::string description;
};

// The reply handed to a completion. The receiver may take the records.
struct CircleReply {
    std::vector<std::unique_ptr<CircleRecord>> circles;  // RequestCircleList
    std::vector<std::string> items;                      // RequestCircleInfo: key, name, owner, description
    int count = -1;                                      // RequestCircleMemberCount; negative on error
};

// Made with new by the caller of a request; the core calls `callback` once
// with the reply (with itself, so the callback reaches `context`); the
// callback frees the context and deletes the record. A request that cannot
// be sent, or whose connection goes before the reply, never calls it and
// deletes the record, not the context.
struct RequestCompletion {
    void (*callback)(RequestCompletion* completion, CircleReply& reply) = nullptr;
    int reserved = 0;
    void* context = nullptr;
};

// ---- Circle services ----

std::wstring GetCircleNodeName(PurpleCircle* circle);
std::wstring GetCircleNodeOwner(PurpleCircle* circle);  // user@server
// True when the signed-on user owns the circle.
bool IsOwnedCircleNode(PurpleCircle* circle);
// The room node of a circle's chat ("circle|user|server|name") and its
// full room id on the conference service.
std::string CircleChatRoomNode(const std::string& ownerJidUtf8, const std::string& circleNameUtf8);
std::string CircleChatRoomId(const std::string& ownerJidUtf8, const std::string& circleNameUtf8);
// The adapter of a chat conversation's circle (role "member", then
// "owner"); null when it is no circle chat or the circle is unknown.
CCircleNode* FindCircleOfChat(PurpleConversation* conversation);
// The circle's chat conversation; null when it has none.
PurpleConversation* FindCircleNodeChat(PurpleCircle* circle);
// Joins the circle's chat room (or presents its conversation).
PurpleConversation* OpenCircleChatConversation(PurpleCircle* circle);
int CountOwnedCircles();

// Name check of a new circle: empty when good, else the message text.
std::wstring CheckCircleName(const std::wstring& name);
// Creates a circle (name lower-cased); refuses with "圈子\"%s\"已经存在！"
// (notice) when the user owns one of that name already; false when
// nothing was sent.
bool CreateCircle(const std::string& nameUtf8, const std::string& descriptionUtf8);
void ModifyCircle(const std::string& ownerJidUtf8, const std::string& circleNameUtf8,
                  const std::string& descriptionUtf8);
void QuitCircle(const std::string& circleNameUtf8, const std::string& ownerJidUtf8);
void DissolveCircle(const std::string& circleNameUtf8, const std::string& ownerJidUtf8);

// The buddy-list groups that stand for circles ("circle name$owner jid";
// kept in the hidden tree): the same services by group.
PurpleConversation* FindCircleGroupChat(PurpleGroup* group);
// Which circles a buddy-list group stands for: those the signed-on user
// created (the owner part is himself), those he joined, or none (an
// ordinary group, without "$owner jid").
enum class CircleGroupKind { kNone, kCreated, kJoined };
CircleGroupKind GetCircleGroupKind(PurpleGroup* group);
void QuitCircleGroup(PurpleGroup* group);
void DissolveCircleGroup(PurpleGroup* group);
bool IsCircleAdministrator(PurpleGroup* group);
std::wstring GetGroupNameText(PurpleGroup* group);

// Join requests. RequestJoinCircle shows the notices; SubscribeCircle
// only sends.
void RequestJoinCircle(const std::string& ownerJidUtf8, const std::string& circleNameUtf8);
void SubscribeCircle(const std::string& ownerJidUtf8, const std::string& circleNameUtf8);
void AgreeCircleSubscription(const std::string& requesterJidUtf8, const std::string& circleNameUtf8);
void DenyCircleSubscription(const std::string& requesterJidUtf8, const std::string& circleNameUtf8);
void KickCircleMember(const std::string& memberNameUtf8, const std::string& circleNameUtf8);

void RequestCircleList(RequestCompletion* completion);
void RequestCircleInfo(const std::string& ownerJidUtf8, const std::string& circleNameUtf8,
                       RequestCompletion* completion);
void RequestCircleMemberCount(const std::string& ownerJidUtf8, const std::string& circleNameUtf8,
                              RequestCompletion* completion);
// The reply is merged into the circle's member nodes; then the node's
// SigMemberListReceived fires.
void RequestCircleMembers(const std::string& ownerJidUtf8, const std::string& circleNameUtf8, PurpleCircle* circle);

// Destroys the circle's chat conversation, which closes its window.
void ClistLeaveCircleChat(PurpleCircle* circle);
bool IsMemberMyself(PurpleMember* member);
bool IsMemberCircleOwner(PurpleMember* member);
// The member node's "buddy_icon" file; empty when none (the caller then
// shows "DefaultPortrait").
std::string LoadMemberPortrait(const std::string& memberNameUtf8);
// Stores the file as "buddy_icon" of every member node of that user and
// fires each circle's SigMemberIconChanged.
void SetMemberIcon(const std::string& userJidUtf8, const std::string& pictureFileUtf8);

// ---- What the windows install ----

// A join request for one of the signed-on user's circles: the confirmation
// window (requester, owner, circle name; the group XML node and the
// buddy-list group are none here).
using CircleSubscribeHandler = void (*)(const std::string& requesterJidUtf8, const std::string& ownerJidUtf8,
                                        const std::string& circleNameUtf8, const void* groupXml, PurpleGroup* group);
void SetCircleSubscribeHandler(CircleSubscribeHandler handler);
CircleSubscribeHandler GetCircleSubscribeHandler();

// Called by the core's start and end.
void AttachCircleList();
void DetachCircleList();
