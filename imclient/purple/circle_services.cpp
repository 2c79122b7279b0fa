// The circle services the windows call: requests to our server module,
// the circle chats and the member nodes.
#include "purple/circle_services.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include <purple.h>

#include "core/user_ids.h"
#include "purple/account_services.h"
#include "purple/circle_list_state.h"
#include "purple/circle_name.h"
#include "purple/conversation_services.h"
#include "purple/main_window_services.h"
#include "purple/room_moderation.h"
#include "purple/room_services.h"
#include "text/text.h"

namespace {

using plat::text::fromUtf8;
using plat::text::toUtf8;

// Shows nothing when no main window is installed, so callers need not check for one. Each notice
// here is lost in that case and the request flow goes on unchanged.
void circleNotice(const std::wstring& text) {
    if (auto* window = MainWindowServices()) window->ShowNotice(text);
}

std::string circleHost() { return toUtf8(GetCurrentServer()); }

std::string circleQuote(const std::string& nameUtf8) { return "\"" + nameUtf8 + "\""; }

// <op xmlns=... a='v' .../> with the values escaped.
std::string circleRequest(const char* op, std::initializer_list<std::pair<const char*, std::string>> attributes) {
    std::string xml = "<" + std::string(op) + " xmlns='" + kCircleNamespace + "'";
    for (const auto& [name, value] : attributes) xml += " " + std::string(name) + "='" + XmlEscaped(value) + "'";
    return xml + "/>";
}

// A null node, a missing attribute and an empty attribute all come back as "". The reply readers
// rely on this to pass a child element that may not exist.
std::string circleAttr(xmlnode* node, const char* name) {
    const char* v = node ? xmlnode_get_attrib(node, name) : nullptr;
    return v ? v : "";
}

// Lowers by Unicode rules rather than byte by byte, so names outside ASCII stay valid UTF-8. The
// GLib result is a fresh allocation, hence the copy before g_free, which accepts null.
std::string lowerUtf8(const std::string& text) {
    char* lower = g_utf8_strdown(text.c_str(), -1);
    std::string out = lower ? lower : "";
    g_free(lower);
    return out;
}

// Sends the request; the completion gets the reply `fill` makes of the iq
// (an empty reply for an error).
void sendCircleQuery(const std::string& child, RequestCompletion* completion,
                     void (*fill)(xmlnode* iq, CircleReply& reply)) {
    // Without a receiver nothing is sent at all. Otherwise this function takes ownership of the
    // completion here.
    if (completion == nullptr) return;
    // The record goes with the waiting reply when the connection ends
    // first; the callback then never runs.
    auto record = std::make_shared<std::unique_ptr<RequestCompletion>>(completion);
    // The lambda must hold the record in a form that can be copied, which a bare unique_ptr would
    // prevent, so it sits inside a shared_ptr.
    SendRawIq(circleHost(), "get", child, [record, fill](const char* type, xmlnode* iq) {
        CircleReply reply;
        // For an error `fill` is skipped but the callback still runs, with the defaults: no
        // circles, no items and a count of -1.
        if (std::string_view(type) == "result") fill(iq, reply);
        // Ownership is given up before the call because the callback deletes the record itself.
        // Keeping it in the unique_ptr would free it twice.
        RequestCompletion* c = record->release();
        c->callback(c, reply);
    });
}

// "circle name$owner jid": a buddy-list group standing for a circle.
std::pair<std::string, std::string> groupCircle(PurpleGroup* group) {
    const std::string name = group ? purple_group_get_name(group) : "";
    const auto dollar = name.find('$');
    if (dollar == std::string::npos) return {name, {}};
    return {name.substr(0, dollar), name.substr(dollar + 1)};
}

}  // namespace

std::wstring GetCircleNodeName(PurpleCircle* circle) { return circle ? fromUtf8(circle->name) : std::wstring(); }

std::wstring GetCircleNodeOwner(PurpleCircle* circle) { return circle ? fromUtf8(circle->ownerJid) : std::wstring(); }

// Goes by the role stored on the node and compares no addresses, unlike the group functions below,
// which compare the owner part with the signed-on user.
bool IsOwnedCircleNode(PurpleCircle* circle) { return circle && circle->role == "owner"; }

// For owner "ann@srv" and circle "chess" this gives "circle|ann|srv|chess". The owner's '@' has to
// go because CircleChatRoomId puts its own between this node and the conference server.
std::string CircleChatRoomNode(const std::string& ownerJidUtf8, const std::string& circleNameUtf8) {
    const std::wstring owner = fromUtf8(ownerJidUtf8);
    return "circle|" + toUtf8(JidLeftOfAt(owner)) + "|" + toUtf8(JidServerPart(owner)) + "|" + circleNameUtf8;
}

std::string CircleChatRoomId(const std::string& ownerJidUtf8, const std::string& circleNameUtf8) {
    return CircleChatRoomNode(ownerJidUtf8, circleNameUtf8) + "@" + toUtf8(GetConferenceServer());
}

// Goes the opposite way to CircleChatRoomId: it takes owner and circle name back out of the
// conversation's name and looks the circle up in that conversation's account.
CCircleNode* FindCircleOfChat(PurpleConversation* conversation) {
    if (conversation == nullptr) return nullptr;
    const std::string chat = purple_conversation_get_name(conversation);
    if (!IsCircleChatName(chat)) return nullptr;
    const std::string owner = toUtf8(GetCircleChatOwnerJid(chat));
    const std::string name = toUtf8(GetCircleChatCircleName(chat));
    PurpleAccount* account = purple_conversation_get_account(conversation);
    PurpleCircle* circle = purple_find_circle(name.c_str(), "member", owner.c_str(), account);
    if (circle == nullptr) circle = purple_find_circle(name.c_str(), "owner", owner.c_str(), account);
    return circle ? circle->ui_data : nullptr;
}

// Finds the chat by its room id under the current account, so it depends on the conversation being
// named exactly as CircleChatRoomId builds it. The open, quiet join and leave functions share this
// lookup.
PurpleConversation* FindCircleNodeChat(PurpleCircle* circle) {
    PurpleAccount* account = GetCurrentAccount();
    if (circle == nullptr || account == nullptr) return nullptr;
    return purple_find_conversation_with_account(PURPLE_CONV_TYPE_CHAT,
                                                 CircleChatRoomId(circle->ownerJid, circle->name).c_str(), account);
}

// The join is asked for first and the conversation looked up afterwards, so the result is null if
// none exists yet at that moment. The nickname in the room is the user part of the account name.
PurpleConversation* OpenCircleChatConversation(PurpleCircle* circle) {
    PurpleAccount* account = GetCurrentAccount();
    if (circle == nullptr || account == nullptr) return nullptr;
    JoinChatRoom(account, CircleChatRoomNode(circle->ownerJid, circle->name), toUtf8(GetConferenceServer()),
                 JidToUserName(GetCurrentAccountName()));
    return FindCircleNodeChat(circle);
}

// Does nothing when the circle already has a conversation, whereas OpenCircleChatConversation
// calls the join in either case.
void JoinCircleChatQuietly(PurpleCircle* circle) {
    PurpleAccount* account = GetCurrentAccount();
    if (circle == nullptr || account == nullptr || FindCircleNodeChat(circle) != nullptr) return;
    JoinChatRoom(account, CircleChatRoomNode(circle->ownerJid, circle->name), toUtf8(GetConferenceServer()),
                 JidToUserName(GetCurrentAccountName()));
}

int CountOwnedCircles() {
    // The begin and end iterators come from separate calls, so CircleNodes has to hand out a
    // reference to the one list and not a copy.
    return static_cast<int>(std::count_if(CircleNodes().begin(), CircleNodes().end(),
                                          [](const auto& c) { return c->role == "owner"; }));
}

// CreateCircle does not call this; it only lowers the name and refuses an empty or already owned
// one.
std::wstring CheckCircleName(const std::wstring& name) {
    return CircleNameFaultText(FindCircleNameFault(name));
}

// The name is lowered before both the duplicate check and the request, so "Chess" is refused when
// the user owns "chess". True means only that the request went out; success or failure comes
// later, in the reply.
bool CreateCircle(const std::string& nameUtf8, const std::string& descriptionUtf8) {
    const std::string name = lowerUtf8(nameUtf8);
    if (name.empty() || GetCurrentAccount() == nullptr) return false;
    // The owner address is built from the user part and the current server, which leaves out
    // whatever else the account name carries after the '@'.
    const std::string me = toUtf8(JidLeftOfAt(fromUtf8(GetCurrentAccountName()))) + "@" + circleHost();
    if (purple_find_circle(name.c_str(), "owner", me.c_str(), nullptr)) {
        circleNotice(L"圈子" + fromUtf8(circleQuote(name)) + L"已经存在！");
        return false;
    }
    const std::string id = SendRawIq(
        circleHost(), "set", circleRequest("create", {{"name", name}, {"description", descriptionUtf8}}),
        [name, me, descriptionUtf8](const char* type, xmlnode*) {
            if (std::string_view(type) != "result") {
                circleNotice(L"创建圈子" + fromUtf8(circleQuote(name)) + L"失败！");
                return;
            }
            // Looked up again because the circle may have entered the list while the request ran;
            // adding without the check would put a second node there.
            if (!purple_find_circle(name.c_str(), "owner", me.c_str(), nullptr))
                AddCircleNode(me, name, "owner", descriptionUtf8);
        });
    return !id.empty();
}

// No reply handler is given, so the outcome is not reported and the local node's description is
// not changed here. The same holds for the other requests sent with an empty handler.
void ModifyCircle(const std::string& ownerJidUtf8, const std::string& circleNameUtf8,
                  const std::string& descriptionUtf8) {
    SendRawIq(circleHost(), "set",
              circleRequest("modify", {{"owner", ownerJidUtf8}, {"name", circleNameUtf8}, {"description", descriptionUtf8}}),
              {});
}

// Takes the circle name first and the owner second, the reverse of ModifyCircle. Both are strings,
// so swapped arguments still compile.
void QuitCircle(const std::string& circleNameUtf8, const std::string& ownerJidUtf8) {
    SendRawIq(circleHost(), "set", circleRequest("quit", {{"owner", ownerJidUtf8}, {"name", circleNameUtf8}}), {});
}

void DissolveCircle(const std::string& circleNameUtf8, const std::string& ownerJidUtf8) {
    SendRawIq(circleHost(), "set", circleRequest("dissolve", {{"owner", ownerJidUtf8}, {"name", circleNameUtf8}}), {});
}

// Searches with any role and any account, since the group's name carries only circle name and
// owner.
PurpleConversation* FindCircleGroupChat(PurpleGroup* group) {
    const auto [name, owner] = groupCircle(group);
    return FindCircleNodeChat(purple_find_circle(name.c_str(), nullptr, owner.c_str(), nullptr));
}

void QuitCircleGroup(PurpleGroup* group) {
    const auto [name, owner] = groupCircle(group);
    if (!name.empty()) QuitCircle(name, owner);
}

void DissolveCircleGroup(PurpleGroup* group) {
    const auto [name, owner] = groupCircle(group);
    if (!name.empty()) DissolveCircle(name, owner);
}

// Both parts must be present: "chess$ann@srv" is created or joined depending on whether ann@srv is
// the user, while "Friends" and "$ann@srv" are none.
CircleGroupKind GetCircleGroupKind(PurpleGroup* group) {
    const auto [name, owner] = groupCircle(group);
    if (name.empty() || owner.empty()) return CircleGroupKind::kNone;
    return IsMyself(owner) ? CircleGroupKind::kCreated : CircleGroupKind::kJoined;
}

// Needs only the owner part, not an entry in the circle list, so it also answers for a group whose
// circle has not been loaded.
bool IsCircleAdministrator(PurpleGroup* group) {
    const auto [name, owner] = groupCircle(group);
    return !owner.empty() && IsMyself(owner);
}

std::wstring GetGroupNameText(PurpleGroup* group) { return fromUtf8(groupCircle(group).first); }

void RequestJoinCircle(const std::string& ownerJidUtf8, const std::string& circleNameUtf8) {
    if (GetCurrentAccount() == nullptr || ownerJidUtf8.empty() || circleNameUtf8.empty()) return;
    // A null role matches owner and member alike, so an owner asking to join his own circle gets
    // the same notice and nothing is sent.
    if (purple_find_circle(circleNameUtf8.c_str(), nullptr, ownerJidUtf8.c_str(), nullptr)) {
        circleNotice(L"您已经是圈子" + fromUtf8(circleQuote(circleNameUtf8)) + L"成员！");
        return;
    }
    SubscribeCircle(ownerJidUtf8, circleNameUtf8);
    circleNotice(L"发送加入圈子" + fromUtf8(circleQuote(circleNameUtf8)) + L"请求成功，等待圈主认证！");
}

// Makes no membership check and shows no notice; RequestJoinCircle wraps it with both.
void SubscribeCircle(const std::string& ownerJidUtf8, const std::string& circleNameUtf8) {
    SendRawIq(circleHost(), "set", circleRequest("join", {{"owner", ownerJidUtf8}, {"name", circleNameUtf8}}), {});
}

// Unlike join and quit, the answers to a join request carry no owner, just the circle name and the
// requester.
void AgreeCircleSubscription(const std::string& requesterJidUtf8, const std::string& circleNameUtf8) {
    SendRawIq(circleHost(), "set", circleRequest("agree", {{"name", circleNameUtf8}, {"requester", requesterJidUtf8}}),
              {});
}

void DenyCircleSubscription(const std::string& requesterJidUtf8, const std::string& circleNameUtf8) {
    SendRawIq(circleHost(), "set", circleRequest("deny", {{"name", circleNameUtf8}, {"requester", requesterJidUtf8}}),
              {});
}

void KickCircleMember(const std::string& memberNameUtf8, const std::string& circleNameUtf8) {
    // The caller passes a user name, while the request needs an address, so it is completed with
    // the current server.
    const std::string member = toUtf8(UserNameToJid(fromUtf8(memberNameUtf8), GetCurrentServer()));
    SendRawIq(circleHost(), "set", circleRequest("kick", {{"name", circleNameUtf8}, {"member", member}}), {});
}

void RequestCircleList(RequestCompletion* completion) {
    sendCircleQuery(circleRequest("list", {}), completion, [](xmlnode* iq, CircleReply& reply) {
        // A reply without a list element leaves the circles empty, which the receiver cannot tell
        // from an error.
        xmlnode* list = xmlnode_get_child_with_namespace(iq, "list", kCircleNamespace);
        for (xmlnode* c = list ? xmlnode_get_child(list, "circle") : nullptr; c; c = xmlnode_get_next_twin(c)) {
            auto record = std::make_unique<CircleRecord>();
            record->key = circleAttr(c, "key");
            record->name = circleAttr(c, "name");
            record->ownerJid = circleAttr(c, "owner");
            record->description = circleAttr(c, "description");
            reply.circles.push_back(std::move(record));
        }
    });
}

void RequestCircleInfo(const std::string& ownerJidUtf8, const std::string& circleNameUtf8,
                       RequestCompletion* completion) {
    sendCircleQuery(circleRequest("info", {{"owner", ownerJidUtf8}, {"name", circleNameUtf8}}), completion,
                    [](xmlnode* iq, CircleReply& reply) {
                        xmlnode* info = xmlnode_get_child_with_namespace(iq, "info", kCircleNamespace);
                        xmlnode* c = info ? xmlnode_get_child(info, "circle") : nullptr;
                        // The items are therefore either empty or exactly four in fixed order,
                        // with "" for a missing attribute, so a receiver must check for empty
                        // before indexing.
                        if (c == nullptr) return;
                        reply.items = {circleAttr(c, "key"), circleAttr(c, "name"), circleAttr(c, "owner"),
                                       circleAttr(c, "description")};
                    });
}

void RequestCircleMemberCount(const std::string& ownerJidUtf8, const std::string& circleNameUtf8,
                              RequestCompletion* completion) {
    sendCircleQuery(circleRequest("count", {{"owner", ownerJidUtf8}, {"name", circleNameUtf8}}), completion,
                    [](xmlnode* iq, CircleReply& reply) {
                        xmlnode* count = xmlnode_get_child_with_namespace(iq, "count", kCircleNamespace);
                        const std::string value = circleAttr(count, "value");
                        // A missing element or value gives -1, the same as an error, while "0"
                        // gives a real count of 0. Text that does not start with a number also
                        // reads as 0.
                        reply.count = value.empty() ? -1 : std::atoi(value.c_str());
                    });
}

// The circle passed in is only tested for null; the reply handler finds it again by name and
// owner, because a kept pointer could dangle by then.
void RequestCircleMembers(const std::string& ownerJidUtf8, const std::string& circleNameUtf8, PurpleCircle* circle) {
    if (circle == nullptr) return;
    const std::string owner = ownerJidUtf8;
    const std::string name = circleNameUtf8;
    SendRawIq(circleHost(), "get", circleRequest("members", {{"owner", owner}, {"name", name}}),
              [owner, name](const char* type, xmlnode* iq) {
                  // The circle may have gone while the request ran.
                  PurpleCircle* circle = purple_find_circle(name.c_str(), nullptr, owner.c_str(), nullptr);
                  // An error reply leaves the present member nodes as they are.
                  if (circle == nullptr || std::string_view(type) != "result") return;
                  xmlnode* members = xmlnode_get_child_with_namespace(iq, "members", kCircleNamespace);
                  // The new list is built aside, in the server's order, reusing nodes so that
                  // settings such as "buddy_icon" survive. With old members a, b, c and a reply of
                  // b, d, node b is moved over, d is made new, and a and c are destroyed when the
                  // list is replaced.
                  std::vector<std::unique_ptr<PurpleClistNode>> merged;
                  std::vector<std::string> names;
                  for (xmlnode* m = members ? xmlnode_get_child(members, "member") : nullptr; m;
                       m = xmlnode_get_next_twin(m)) {
                      const std::string jid = circleAttr(m, "jid");
                      std::unique_ptr<PurpleClistNode> node;
                      // Moving a node out leaves a null slot in the old list, hence the test of
                      // `old`. Until the children are replaced, nothing may walk this circle's
                      // tree, as LoadMemberPortrait and SetMemberIcon read each node without a
                      // null check.
                      for (auto& old : circle->children)
                          if (old && static_cast<PurpleMember*>(old.get())->name == jid) node = std::move(old);
                      if (!node) {
                          auto member = std::make_unique<PurpleMember>();
                          member->name = jid;
                          member->account = circle->account;
                          node = std::move(member);
                      }
                      node->parent = circle;
                      // Set for reused and new nodes alike; anything but "1", a missing attribute
                      // included, counts as offline.
                      static_cast<PurpleMember*>(node.get())->online = circleAttr(m, "online") == "1";
                      names.push_back(jid);
                      merged.push_back(std::move(node));
                  }
                  // The tree is replaced before the update and the signal, so listeners that read
                  // the nodes see the new members.
                  circle->children = std::move(merged);
                  ClistUpdateNode(circle);
                  if (circle->ui_data) circle->ui_data->SigMemberListReceived.emit(names, 1);
              });
}

void ClistLeaveCircleChat(PurpleCircle* circle) {
    if (PurpleConversation* chat = FindCircleNodeChat(circle)) purple_conversation_destroy(chat);
}

bool IsMemberMyself(PurpleMember* member) { return member && IsMyself(member->name); }

// User and server parts are compared separately and without regard to case: Ann@Srv matches
// ann@srv, but ann on another server is not the owner.
bool IsMemberCircleOwner(PurpleMember* member) {
    PurpleCircle* circle = purple_member_get_circle(member);
    if (circle == nullptr) return false;
    return lowerUtf8(JidToUserName(member->name)) == lowerUtf8(JidToUserName(circle->ownerJid)) &&
           lowerUtf8(toUtf8(JidServerPart(fromUtf8(member->name)))) ==
               lowerUtf8(toUtf8(JidServerPart(fromUtf8(circle->ownerJid))));
}

// The same user can be a member of several circles, so a node without a picture does not end the
// search; the first match that has one wins. The comparison is exact and is made against the
// node's full user@server.
std::string LoadMemberPortrait(const std::string& memberNameUtf8) {
    for (const auto& circle : CircleNodes())
        for (const auto& node : circle->children)
            if (static_cast<PurpleMember*>(node.get())->name == memberNameUtf8)
                if (const char* icon = purple_clist_node_get_string(node.get(), "buddy_icon")) return icon;
    return {};
}

void SetMemberIcon(const std::string& userJidUtf8, const std::string& pictureFileUtf8) {
    for (const auto& circle : CircleNodes()) {
        // Gathers the matches so the circle signals once, after its nodes have been walked and the
        // picture is already stored.
        bool changed = false;
        for (const auto& node : circle->children) {
            if (static_cast<PurpleMember*>(node.get())->name != userJidUtf8) continue;
            purple_clist_node_set_string(node.get(), "buddy_icon", pictureFileUtf8.c_str());
            changed = true;
        }
        if (changed && circle->ui_data) circle->ui_data->SigMemberIconChanged.emit(userJidUtf8, 0);
    }
}
