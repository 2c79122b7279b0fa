#include "circle/circle_chat_source.h"

#include <purple.h>

#include "app/portraits.h"
#include "text/text.h"

namespace {

// The circle layer's answers.
class CCircleLayerSource : public ICircleChatSource {
public:
    bool FindCircle(PurpleConversation*, CircleChatCircle&) override { return false; }
    std::string JoinTreeNodeChat(PurpleCircle*) override { return {}; }
    PurpleConversation* TreeNodeChat(PurpleCircle*) override { return nullptr; }
    std::vector<CircleChatMember> Members(const void*) override { return {}; }
    void RequestMembers(const CircleChatCircle&) override {}
    std::shared_ptr<plat::Image> MemberPortrait(const std::string& memberUtf8) override {
        return LoadBuddyPortrait(memberUtf8);
    }
    std::shared_ptr<void> Watch(const void*, CircleChatWatch) override { return nullptr; }
    void Kick(const std::string&, const std::wstring&) override {}
    void Create(const std::wstring&, const std::wstring&) override {}
};

ICircleChatSource*& InstalledCircleChatSource() {
    static ICircleChatSource* installed = nullptr;
    return installed;
}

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
    char* html = g_markup_escape_text(utf8.c_str(), static_cast<gssize>(utf8.size()));
    purple_conv_chat_send_with_flags(PURPLE_CONV_CHAT(conversation), html, PURPLE_MESSAGE_NO_LINKIFY);
    g_free(html);
    return true;
}
