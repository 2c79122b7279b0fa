#include "circle/circle_chat_source.h"

#include <purple.h>

#include "app/portraits.h"
#include "text/text.h"

bool SendCircleChatMessage(PurpleConversation* conversation, const std::wstring& stored) {
    if (conversation == nullptr || purple_conversation_get_type(conversation) != PURPLE_CONV_TYPE_CHAT) return false;
    if (!purple_account_is_connected(purple_conversation_get_account(conversation))) return false;
    const std::string utf8 = plat::text::toUtf8(stored);
    char* html = g_markup_escape_text(utf8.c_str(), static_cast<gssize>(utf8.size()));
    purple_conv_chat_send_with_flags(PURPLE_CONV_CHAT(conversation), html, PURPLE_MESSAGE_NO_LINKIFY);
    g_free(html);
    return true;
}

// Until the circle layer reports circles, no chat is a circle's.
bool FindCircleChatCircle(PurpleConversation*, CircleChatCircle&) { return false; }
PurpleConversation* FindCircleTreeNodeChat(PurpleBlistNode*) { return nullptr; }
std::vector<CircleChatMember> CollectCircleChatMembers(const void*) { return {}; }
void RequestCircleChatMembers(const CircleChatCircle&) {}
std::shared_ptr<plat::Image> LoadCircleMemberPortrait(const std::string& memberUtf8) {
    return LoadBuddyPortrait(memberUtf8);
}
std::shared_ptr<void> WatchCircleChatNode(const void*, CircleChatWatch) { return nullptr; }
void KickCircleChatMember(const std::string&, const std::wstring&) {}
void RequestCreateCircle(const std::wstring&, const std::wstring&) {}
