/*
 * Splits circle chat names into their fields and reads a member's flags from an open room
 * conversation. The circle functions all go through circleFields, whose empty result means the
 * name is no circle chat. IsChatRoomOperator and IsChatRoomFounder share userFlags, which turns
 * circle chats away before it looks at the member, and each then tests a single bit.
 */
#include "purple/room_services.h"

#include <vector>

#include <purple.h>

#include "text/text.h"

namespace {

// The four fields of a circle chat name; empty when it is none.
std::vector<std::string> circleFields(const std::string& name) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const auto bar = name.find('|', start);
        fields.push_back(name.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    // Exactly four parts are required: "circle|ann|example.org" has three and
    // "circle|ann|example.org|a|b" has five, so both come back empty.
    if (fields.size() != 4 || fields[0] != "circle") fields.clear();
    // A conversation of the room carries the conference host after '@',
    // which no circle name holds.
    if (!fields.empty()) fields[3] = fields[3].substr(0, fields[3].find('@'));
    return fields;
}

// A result of 0 means no flags, so a null conversation, a direct chat and a circle chat all read
// as "not operator, not founder" to the callers.
int userFlags(PurpleConversation* conversation, const std::string& user) {
    if (conversation == nullptr || purple_conversation_get_type(conversation) != PURPLE_CONV_TYPE_CHAT) return 0;
    if (IsCircleChatName(purple_conversation_get_name(conversation))) {
        purple_debug_error("assert", "!bIsCircleChat\n");
        return 0;
    }
    return purple_conv_chat_user_get_flags(PURPLE_CONV_CHAT(conversation), user.c_str());
}

}  // namespace

bool IsCircleChatName(const std::string& chatNameUtf8) { return !circleFields(chatNameUtf8).empty(); }

std::wstring GetCircleChatOwnerJid(const std::string& chatNameUtf8) {
    const auto fields = circleFields(chatNameUtf8);
    return fields.empty() ? std::wstring() : plat::text::fromUtf8(fields[1] + "@" + fields[2]);
}

std::wstring GetCircleChatCircleName(const std::string& chatNameUtf8) {
    const auto fields = circleFields(chatNameUtf8);
    return fields.empty() ? std::wstring() : plat::text::fromUtf8(fields[3]);
}

bool IsChatRoomOperator(PurpleConversation* conversation, const std::string& userUtf8) {
    return (userFlags(conversation, userUtf8) & PURPLE_CBFLAGS_OP) != 0;
}

bool IsChatRoomFounder(PurpleConversation* conversation, const std::string& userUtf8) {
    return (userFlags(conversation, userUtf8) & PURPLE_CBFLAGS_FOUNDER) != 0;
}
