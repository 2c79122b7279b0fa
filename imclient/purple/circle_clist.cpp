// The circle list: the signed-on account's circles and their members, the
// node settings kept in the user folder, the list's UI operations towards
// the main window and the server's circle events.
#include <algorithm>
#include <map>
#include <string_view>

#include <purple.h>

#include "core/user_ids.h"
#include "purple/account_registration.h"
#include "purple/account_services.h"
#include "purple/circle_list_state.h"
#include "purple/circle_services.h"
#include "purple/main_window_services.h"
#include "purple/purple_slots.h"
#include "purple/room_moderation.h"
#include "text/text.h"

namespace {

constexpr const char* kCircleSettingsFile = "circles.xml";

// Only its address matters: it identifies this list's signal connections, so DetachCircleList can
// drop them together.
int g_circleListHandle;
// Circle settings by circle key (owner/name): kept across sign-ons.
std::map<std::string, std::map<std::string, bool>> g_circleBools;

// Owner "ann" and name "books" give "ann/books". The key is also written to the settings file, so
// changing its format would orphan what is already stored.
std::string circleSettingsKey(const PurpleCircle& c) { return c.ownerJid + "/" + c.name; }

// Rewrites the whole file from g_circleBools, including the settings of circles that aren't listed
// at present, so those survive a sign-off.
void saveCircleSettings() {
    xmlnode* root = xmlnode_new("circles");
    for (const auto& [key, bools] : g_circleBools) {
        xmlnode* circle = xmlnode_new_child(root, "circle");
        xmlnode_set_attrib(circle, "key", key.c_str());
        for (const auto& [name, value] : bools) {
            xmlnode* setting = xmlnode_new_child(circle, "bool");
            xmlnode_set_attrib(setting, "name", name.c_str());
            xmlnode_set_attrib(setting, "value", value ? "1" : "0");
        }
    }
    char* data = xmlnode_to_formatted_str(root, nullptr);
    // A size of -1 makes libpurple take the length from the terminating null.
    purple_util_write_data_to_file(kCircleSettingsFile, data, -1);
    g_free(data);
    xmlnode_free(root);
}

// Has to run before circles are added or settings changed: AddCircleNode copies the stored values
// only once, and the next save replaces the file with whatever the map holds. A missing file
// leaves the map empty.
void loadCircleSettings() {
    g_circleBools.clear();
    xmlnode* root = purple_util_read_xml_from_file(kCircleSettingsFile, "circle settings");
    if (root == nullptr) return;
    for (xmlnode* c = xmlnode_get_child(root, "circle"); c; c = xmlnode_get_next_twin(c)) {
        const char* key = xmlnode_get_attrib(c, "key");
        if (key == nullptr) continue;
        for (xmlnode* b = xmlnode_get_child(c, "bool"); b; b = xmlnode_get_next_twin(b)) {
            const char* name = xmlnode_get_attrib(b, "name");
            const char* value = xmlnode_get_attrib(b, "value");
            // Any value but "1" loads as false; entries without a name or value are skipped.
            if (name && value) g_circleBools[key][name] = std::string_view(value) == "1";
        }
    }
    xmlnode_free(root);
}

void notice(const std::wstring& text) {
    if (auto* window = MainWindowServices()) window->ShowNotice(text);
}

std::wstring quotedName(const std::string& nameUtf8) { return L"\"" + plat::text::fromUtf8(nameUtf8) + L"\""; }

// Turns a missing attribute into an empty string, so the result can go straight into std::string
// or string_view, which can't take null. The pointer belongs to the node.
const char* attr(xmlnode* node, const char* name) {
    const char* v = xmlnode_get_attrib(node, name);
    return v ? v : "";
}

// Events come from our server only: the account's own host.
bool fromOwnServer(const char* from) {
    // The whole sender must equal the server name, so a user or room on the same host doesn't
    // match.
    return from != nullptr && plat::text::fromUtf8(from) == GetCurrentServer();
}

void applyMemberPresence(PurpleCircle* circle, const std::string& member, bool online) {
    for (auto& child : circle->children) {
        auto* m = static_cast<PurpleMember*>(child.get());
        if (m->name != member) continue;
        // The state is stored before the signal goes out, so a listener that reads the member sees
        // the new value.
        m->online = online;
        if (circle->ui_data) circle->ui_data->SigMemberPresence.emit(member, online ? 1 : 0);
    }
}

// The member argument must not refer to the node's own name: it is used again for the signal after
// erase has destroyed the node.
void removeMemberNode(PurpleCircle* circle, const std::string& member) {
    auto& kids = circle->children;
    const auto it = std::find_if(kids.begin(), kids.end(), [&](const std::unique_ptr<PurpleClistNode>& n) {
        return static_cast<PurpleMember*>(n.get())->name == member;
    });
    if (it == kids.end()) return;
    kids.erase(it);
    if (circle->ui_data) circle->ui_data->SigMemberRemoved.emit(member, 0);
}

// Dispatches on the event's kind; unknown kinds do nothing. The attributes are copied into strings
// up front, so the name is still usable for a notice after DropCircleNode has deleted the circle.
void handleCircleEvent(xmlnode* event) {
    const std::string kind = attr(event, "kind");
    const std::string owner = attr(event, "owner");
    const std::string name = attr(event, "name");
    const std::string member = attr(event, "member");
    // A missing owner arrives as an empty string, not null, so it is compared rather than ignored.
    PurpleCircle* circle = purple_find_circle(name.c_str(), nullptr, owner.c_str(), GetCurrentAccount());
    if (kind == "subscribe") {
        // Join requests are passed on only for a listed circle that the account owns.
        if (circle == nullptr || circle->role != "owner") return;
        const std::string requester = attr(event, "requester");
        if (!requester.empty() && GetPurpleSlots().circleSubscribe) GetPurpleSlots().circleSubscribe(requester, owner, name, nullptr, nullptr);
    } else if (kind == "agreed") {
        // A repeated agreement for a circle already listed adds no second node and shows no second
        // notice.
        if (circle == nullptr) {
            AddCircleNode(owner, name, "member", attr(event, "description"));
            notice(L"您已成为圈子" + quotedName(name) + L"的成员！");
        }
    } else if (kind == "denied") {
        notice(L"圈主拒绝了您加入圈子" + quotedName(name) + L"的请求！");
    } else if (kind == "kicked" || kind == "quit" || kind == "dissolved") {
        if (circle == nullptr) return;
        // The role is read before DropCircleNode deletes the circle. A quit is silent, and so is
        // the end of a circle the account itself owned.
        const bool owned = circle->role == "owner";
        DropCircleNode(circle);
        if (kind == "kicked") notice(L"您已被移出圈子" + quotedName(name) + L"！");
        if (kind == "dissolved" && !owned) notice(L"圈子" + quotedName(name) + L"已解散！");
    } else if (kind == "changed") {
        if (circle == nullptr) return;
        circle->description = attr(event, "description");
        ClistUpdateNode(circle);
    } else if (kind == "member-added") {
        // Members are fetched again only when some are already listed; an unfilled circle is left
        // as it is.
        if (circle && !circle->children.empty()) RequestCircleMembers(owner, name, circle);
    } else if (kind == "member-removed") {
        if (circle) removeMemberNode(circle, member);
    } else if (kind == "presence") {
        if (circle) applyMemberPresence(circle, member, std::string_view(attr(event, "online")) == "1");
    }
}

gboolean onReceivingCircleMessage(PurpleConnection*, const char*, const char*, const char* from, const char*,
                                  xmlnode* message) {
    xmlnode* event = xmlnode_get_child_with_namespace(message, "event", kCircleNamespace);
    // Without the event child this is an ordinary message, and FALSE lets libpurple go on handling
    // it.
    if (event == nullptr) return FALSE;
    if (fromOwnServer(from)) handleCircleEvent(event);
    return TRUE;  // ours, whether taken or refused: never shown as a chat message
}

// A registration's connection reports itself connected once the server's
// form has come, and ends soon after: no one signed on or off.
bool isRegistrationConnection(PurpleConnection* connection) {
    return IsAccountRegistering(purple_connection_get_account(connection));
}

void onCircleAccountSignedOn(PurpleConnection* connection) {
    if (!isRegistrationConnection(connection)) LoadOwnCircles();
}

void onCircleAccountSignedOff(PurpleConnection* connection) {
    if (!isRegistrationConnection(connection)) ClearCircleNodes();
}

}  // namespace

// ---- state shared with the services ----

std::vector<std::unique_ptr<PurpleCircle>>& CircleNodes() {
    // The list owns the circles. Since it holds pointers, a circle keeps its address while the
    // vector grows, and that address stays valid until the circle is erased.
    static std::vector<std::unique_ptr<PurpleCircle>> circles;
    return circles;
}

// Doesn't look for an existing circle, so callers check with purple_find_circle first to avoid
// duplicates.
PurpleCircle* AddCircleNode(const std::string& ownerJid, const std::string& name, const std::string& role,
                            const std::string& description) {
    auto circle = std::make_unique<PurpleCircle>();
    circle->ownerJid = ownerJid;
    circle->name = name;
    circle->role = role;
    circle->description = description;
    circle->account = GetCurrentAccount();
    circle->ui_data = new CCircleNode(circle.get());
    // Owner and name must be set by now, as the key is built from them. Without stored settings
    // the circle starts with none, and each flag reads as false.
    const auto found = g_circleBools.find(circleSettingsKey(*circle));
    if (found != g_circleBools.end())
        for (const auto& [key, value] : found->second) circle->bools.emplace_back(key, value);
    // The move below empties the unique_ptr, so the raw address is kept for the tree and the
    // caller.
    PurpleCircle* raw = circle.get();
    CircleNodes().push_back(std::move(circle));
    ClistUpdateNode(raw);
    return raw;
}

// Leaving the chat and updating the tree both use the node, so they come before the erase that
// destroys it. The caller's pointer dangles afterwards.
void DropCircleNode(PurpleCircle* circle) {
    ClistLeaveCircleChat(circle);
    ClistRemoveNode(circle);
    auto& all = CircleNodes();
    all.erase(std::remove_if(all.begin(), all.end(), [&](const auto& c) { return c.get() == circle; }), all.end());
}

// Unlike DropCircleNode, this doesn't leave the chats. The flags remain in g_circleBools, so
// circles added at a later sign-on get them back.
void ClearCircleNodes() {
    while (!CircleNodes().empty()) {
        PurpleCircle* circle = CircleNodes().back().get();
        ClistRemoveNode(circle);
        CircleNodes().pop_back();
    }
}

void ClistUpdateNode(PurpleClistNode* node) {
    auto* window = MainWindowServices();
    if (window == nullptr || node == nullptr) return;
    if (node->type == PurpleClistNode::kMember) {
        if (node->parent) ClistUpdateNode(node->parent);
        return;
    }
    auto* circle = static_cast<PurpleCircle*>(node);
    const std::wstring label = plat::text::fromUtf8(circle->name);
    // Both calls are made for new and known circles alike, so one function serves inserting and
    // relabelling.
    window->InsertCircleNode(circle, label, circle->role == "owner");
    window->UpdateCircleNodeText(circle, label);
}

// Changes only the window's tree; the node itself stays in its list until the caller erases it.
void ClistRemoveNode(PurpleClistNode* node) {
    auto* window = MainWindowServices();
    if (window == nullptr || node == nullptr) return;
    if (node->type == PurpleClistNode::kCircle) {
        window->RemoveCircleNode(node);
    } else if (node->parent) {
        ClistUpdateNode(node->parent);
    }
}

// Circles are added in the reply callback, so callers can't count on finding them when this
// returns. A reply other than a result changes nothing.
void LoadOwnCircles() {
    SendRawIq(plat::text::toUtf8(GetCurrentServer()), "get", "<mine xmlns='" + std::string(kCircleNamespace) + "'/>",
              [](const char* type, xmlnode* iq) {
                  if (std::string_view(type) != "result") return;
                  xmlnode* mine = xmlnode_get_child_with_namespace(iq, "mine", kCircleNamespace);
                  for (xmlnode* c = mine ? xmlnode_get_child(mine, "circle") : nullptr; c; c = xmlnode_get_next_twin(c)) {
                      const std::string owner = attr(c, "owner");
                      const std::string name = attr(c, "name");
                      // A circle already listed keeps its role and description; the reply only
                      // adds missing ones, so repeated loads make no duplicates.
                      PurpleCircle* circle = purple_find_circle(name.c_str(), nullptr, owner.c_str(), GetCurrentAccount());
                      if (circle == nullptr) circle = AddCircleNode(owner, name, attr(c, "role"), attr(c, "description"));
                      JoinCircleChatQuietly(circle);
                  }
              });
}

// The circle owns the adapter that AddCircleNode creates for it.
PurpleCircle::~PurpleCircle() { delete ui_data; }

// ---- the extension's functions ----

void purple_clist_load() { loadCircleSettings(); }

bool purple_clist_node_get_bool(PurpleClistNode* node, const char* key) {
    if (node == nullptr || key == nullptr) return false;
    for (const auto& [k, v] : node->bools)
        if (k == key) return v;
    return false;
}

void purple_clist_node_set_bool(PurpleClistNode* node, const char* key, bool value) {
    if (node == nullptr || key == nullptr) return;
    auto it = std::find_if(node->bools.begin(), node->bools.end(), [&](const auto& p) { return p.first == key; });
    if (it == node->bools.end())
        node->bools.emplace_back(key, value);
    else
        it->second = value;
    // Only a circle's flags are persisted; on other nodes they last as long as the node. Each call
    // rewrites the settings file, even when the value hasn't changed.
    if (node->type == PurpleClistNode::kCircle) {
        g_circleBools[circleSettingsKey(*static_cast<PurpleCircle*>(node))][key] = value;
        saveCircleSettings();
    }
}

// The pointer refers to the node's own storage, so a later purple_clist_node_set_string on the
// same node can invalidate it.
const char* purple_clist_node_get_string(PurpleClistNode* node, const char* key) {
    if (node == nullptr || key == nullptr) return nullptr;
    for (const auto& [k, v] : node->strings)
        if (k == key) return v.c_str();
    return nullptr;
}

// A null value is stored as empty text, so the getter then returns an empty string rather than
// null. Strings aren't written to the settings file.
void purple_clist_node_set_string(PurpleClistNode* node, const char* key, const char* value) {
    if (node == nullptr || key == nullptr) return;
    auto it = std::find_if(node->strings.begin(), node->strings.end(), [&](const auto& p) { return p.first == key; });
    if (it == node->strings.end())
        node->strings.emplace_back(key, value ? value : "");
    else
        it->second = value ? value : "";
}

PurpleClistNode* purple_clist_node_get_first_child(PurpleClistNode* node) {
    return node && !node->children.empty() ? node->children.front().get() : nullptr;
}

PurpleClistNode* purple_clist_node_get_sibling_next(PurpleClistNode* node) {
    // A node without a parent has no siblings here; the circles themselves are enumerated through
    // purple_clist_get_circles.
    if (node == nullptr || node->parent == nullptr) return nullptr;
    auto& kids = node->parent->children;
    // Writing i + 1 < size avoids the unsigned wrap-around of size - 1 on an empty list, and it
    // leaves out the last child, which has no successor.
    for (std::size_t i = 0; i + 1 < kids.size(); ++i)
        if (kids[i].get() == node) return kids[i + 1].get();
    return nullptr;
}

// A null role, ownerJid or account matches anything, and a circle stored without an account
// matches every account. The first match in list order wins.
PurpleCircle* purple_find_circle(const char* name, const char* role, const char* ownerJid, PurpleAccount* account) {
    if (name == nullptr) return nullptr;
    for (const auto& c : CircleNodes()) {
        if (c->name != name) continue;
        if (role && c->role != role) continue;
        if (ownerJid && c->ownerJid != ownerJid) continue;
        if (account && c->account && c->account != account) continue;
        return c.get();
    }
    return nullptr;
}

PurpleCircle* purple_member_get_circle(PurpleMember* member) {
    return member ? static_cast<PurpleCircle*>(member->parent) : nullptr;
}

const char* purple_member_get_name(PurpleMember* member) { return member ? member->name.c_str() : nullptr; }

// Returns a snapshot of borrowed pointers. Callers may add circles while walking it, but the entry
// of a dropped circle dangles.
std::vector<PurpleCircle*> purple_clist_get_circles() {
    std::vector<PurpleCircle*> out;
    for (const auto& c : CircleNodes()) out.push_back(c.get());
    return out;
}

void SetCircleSubscribeHandler(CircleSubscribeHandler handler) { GetPurpleSlots().circleSubscribe = handler; }
CircleSubscribeHandler GetCircleSubscribeHandler() { return GetPurpleSlots().circleSubscribe; }

// If the Jabber plugin isn't found, only sign-on and sign-off are followed and no circle events
// arrive. A second call without DetachCircleList in between would have each signal handled twice.
void AttachCircleList() {
    if (PurplePlugin* jabber = purple_find_prpl("prpl-jabber"))
        purple_signal_connect(jabber, "jabber-receiving-message", &g_circleListHandle,
                              PURPLE_CALLBACK(onReceivingCircleMessage), nullptr);
    purple_signal_connect(purple_connections_get_handle(), "signed-on", &g_circleListHandle,
                          PURPLE_CALLBACK(onCircleAccountSignedOn), nullptr);
    purple_signal_connect(purple_connections_get_handle(), "signed-off", &g_circleListHandle,
                          PURPLE_CALLBACK(onCircleAccountSignedOff), nullptr);
}

void DetachCircleList() {
    // Disconnecting first keeps the signal handlers from refilling the list after it is cleared.
    purple_signals_disconnect_by_handle(&g_circleListHandle);
    ClearCircleNodes();
}
