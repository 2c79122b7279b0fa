/*
 * Answers the circle windows' questions about circles and members and passes on their requests,
 * through one replaceable source object. The free functions forward to the source in use: an
 * installed one, else the built-in one, which reads the nodes of the purple contact list and calls
 * the circle services. Several of them stop a null conversation or circle before any source sees
 * it. Sending a message is the exception: it goes straight to the chat library, whatever source is
 * installed.
 */
#include "circle/circle_chat_source.h"

#include <filesystem>

#include <purple.h>

#include "app/portraits.h"
#include "purple/account_services.h"
#include "purple/circle_services.h"
#include "text/text.h"

namespace {

// What a window follows of one circle's adapter; disconnected with it.
class CCircleNodeWatcher : public ui::has_slots {
public:
    explicit CCircleNodeWatcher(CircleChatWatch watch) : watch_(std::move(watch)) {}
    void OnPresence(const std::string& member, int joined) {
        // The callbacks are optional, and calling an empty std::function would throw, so every
        // slot here tests its own first.
        if (watch_.presenceChanged) watch_.presenceChanged(member, joined);
    }
    void OnListReceived(const std::vector<std::string>&, int received) {
        if (watch_.memberListReceived) watch_.memberListReceived(received);
    }
    void OnIconChanged(const std::string& member, int) {
        if (watch_.iconChanged) watch_.iconChanged(member);
    }
    void OnRemoved(const std::string& member, int) {
        if (watch_.memberRemoved) watch_.memberRemoved(member);
    }

private:
    CircleChatWatch watch_;
};

// The circle layer's answers.
class CCircleLayerSource : public ICircleChatSource {
public:
    // On false the output circle keeps what it held, since nothing is written before the null
    // test.
    bool FindCircle(PurpleConversation* conversation, CircleChatCircle& circle) override {
        CCircleNode* node = FindCircleOfChat(conversation);
        PurpleCircle* c = node ? node->Circle() : nullptr;
        if (c == nullptr) return false;
        // The stored pointer is the PurpleCircle itself, its type hidden from the windows.
        // RequestMembers and Watch cast it back to exactly that type.
        circle.node = c;
        circle.name = plat::text::fromUtf8(c->name);
        circle.ownerJidUtf8 = c->ownerJid;
        circle.ownedByMe = c->role == "owner";
        circle.quiet = purple_clist_node_get_bool(c, "circle_msg_receive_not_flash");
        return true;
    }
    std::string JoinTreeNodeChat(PurpleCircle* circle) override {
        if (circle == nullptr || GetCurrentAccount() == nullptr) return {};
        OpenCircleChatConversation(circle);
        // The room id is made from owner and name alone, so the caller can wait for the join
        // before a conversation exists.
        return CircleChatRoomId(circle->ownerJid, circle->name);
    }
    PurpleConversation* TreeNodeChat(PurpleCircle* circle) override { return FindCircleNodeChat(circle); }
    std::vector<CircleChatMember> Members(const void* circleNode) override {
        auto* circle = static_cast<PurpleClistNode*>(const_cast<void*>(circleNode));
        std::vector<CircleChatMember> members;
        // The limit counts collected members, not children: 201 members mixed with 3 nodes of
        // other types are all returned.
        for (PurpleClistNode* child = purple_clist_node_get_first_child(circle);
             child && members.size() < kCircleChatMaxMembers; child = purple_clist_node_get_sibling_next(child)) {
            if (child->type != PurpleClistNode::kMember) continue;
            auto* m = static_cast<PurpleMember*>(child);
            CircleChatMember row;
            const char* name = purple_member_get_name(m);
            // A std::string must not be built from a null pointer, so a member without a name gets
            // an empty one.
            row.nameUtf8 = name ? name : "";
            row.myself = IsMemberMyself(m);
            row.owner = IsMemberCircleOwner(m);
            row.present = m->online;
            row.node = m;
            members.push_back(std::move(row));
        }
        return members;
    }
    void RequestMembers(const CircleChatCircle& circle) override {
        auto* c = static_cast<PurpleCircle*>(const_cast<void*>(circle.node));
        if (c) RequestCircleMembers(c->ownerJid, c->name, c);
    }
    std::shared_ptr<plat::Image> MemberPortrait(const std::string& memberUtf8) override {
        const std::string file = LoadMemberPortrait(memberUtf8);
        if (file.empty()) return nullptr;  // the row keeps the default portrait
        int status = 0;
        auto picture = LoadImageFromFile(std::filesystem::u8path(file), status);
        // A nonzero status discards whatever was loaded. The caller thus gets null both for a
        // missing picture file and for one that could not be read.
        return status == 0 ? picture : nullptr;
    }
    // The signals receive a plain pointer; the returned token is what owns the watcher. Releasing
    // the token destroys the watcher, and its has_slots base then ends the connections. A null
    // result means the circle has no adapter and nothing is followed.
    std::shared_ptr<void> Watch(const void* circleNode, CircleChatWatch watch) override {
        auto* c = static_cast<PurpleCircle*>(const_cast<void*>(circleNode));
        if (c == nullptr || c->ui_data == nullptr) return nullptr;
        auto watcher = std::make_shared<CCircleNodeWatcher>(std::move(watch));
        CCircleNode* node = c->ui_data;
        node->SigMemberPresence.connect(watcher.get(), &CCircleNodeWatcher::OnPresence);
        node->SigMemberListReceived.connect(watcher.get(), &CCircleNodeWatcher::OnListReceived);
        node->SigMemberIconChanged.connect(watcher.get(), &CCircleNodeWatcher::OnIconChanged);
        node->SigMemberRemoved.connect(watcher.get(), &CCircleNodeWatcher::OnRemoved);
        return watcher;
    }
    void Kick(const std::string& memberUtf8, const std::wstring& circleName) override {
        KickCircleMember(memberUtf8, plat::text::toUtf8(circleName));
    }
    void Create(const std::wstring& name, const std::wstring& description) override {
        CreateCircle(plat::text::toUtf8(name), plat::text::toUtf8(description));
    }
};

// Returns the slot by reference so that SetCircleChatSource can write it. The source is not owned:
// whoever installs one keeps it alive until it is replaced or reset to null.
ICircleChatSource*& InstalledCircleChatSource() {
    static ICircleChatSource* installed = nullptr;
    return installed;
}

// Looked up on every call, so a newly installed source takes effect with the next request. Tokens
// handed out earlier stay with the source that made them.
ICircleChatSource& CircleChatSourceInUse() {
    static CCircleLayerSource layer;
    ICircleChatSource* installed = InstalledCircleChatSource();
    return installed ? *installed : layer;
}

}  // namespace

void SetCircleChatSource(ICircleChatSource* source) { InstalledCircleChatSource() = source; }

bool FindCircleChatCircle(PurpleConversation* conversation, CircleChatCircle& circle) {
    return conversation != nullptr && CircleChatSourceInUse().FindCircle(conversation, circle);
}
std::string JoinCircleTreeNodeChat(PurpleCircle* circle) {
    return circle ? CircleChatSourceInUse().JoinTreeNodeChat(circle) : std::string();
}
PurpleConversation* FindCircleTreeNodeChat(PurpleCircle* circle) {
    return circle ? CircleChatSourceInUse().TreeNodeChat(circle) : nullptr;
}
std::vector<CircleChatMember> CollectCircleChatMembers(const void* circleNode) {
    return circleNode ? CircleChatSourceInUse().Members(circleNode) : std::vector<CircleChatMember>{};
}
// Passed on without a test; the built-in source ignores a circle whose node is null.
void RequestCircleChatMembers(const CircleChatCircle& circle) { CircleChatSourceInUse().RequestMembers(circle); }
std::shared_ptr<plat::Image> LoadCircleMemberPortrait(const std::string& memberUtf8) {
    return CircleChatSourceInUse().MemberPortrait(memberUtf8);
}
std::shared_ptr<void> WatchCircleChatNode(const void* circleNode, CircleChatWatch watch) {
    return CircleChatSourceInUse().Watch(circleNode, std::move(watch));
}
void KickCircleChatMember(const std::string& memberUtf8, const std::wstring& circleName) {
    CircleChatSourceInUse().Kick(memberUtf8, circleName);
}
void RequestCreateCircle(const std::wstring& name, const std::wstring& description) {
    CircleChatSourceInUse().Create(name, description);
}

bool SendCircleChatMessage(PurpleConversation* conversation, const std::wstring& stored) {
    if (conversation == nullptr || purple_conversation_get_type(conversation) != PURPLE_CONV_TYPE_CHAT) return false;
    if (!purple_account_is_connected(purple_conversation_get_account(conversation))) return false;
    const std::string utf8 = plat::text::toUtf8(stored);
    // The library takes markup, so the stored text is escaped: "a<b" goes out as "a&lt;b". The
    // length is that of the UTF-8 bytes, and the new string has to be released with g_free.
    char* html = g_markup_escape_text(utf8.c_str(), static_cast<gssize>(utf8.size()));
    purple_conv_chat_send_with_flags(PURPLE_CONV_CHAT(conversation), html, PURPLE_MESSAGE_NO_LINKIFY);
    g_free(html);
    // True means the text was handed to the library, not that the server accepted it.
    return true;
}
