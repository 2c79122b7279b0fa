// Conversation UI operations: the record of every conversation, the last
// written message, presenting windows through the main window.
#include <ctime>

#include <purple.h>

#include "core/app_options.h"
#include "core/user_ids.h"
#include "purple/conversation_services.h"
#include "purple/core_setup.h"
#include "purple/live_messages.h"
#include "purple/main_window_services.h"
#include "purple/room_services.h"
#include "purple/ui_ops.h"
#include "text/text.h"

namespace {

std::string timeText(time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The writer of a one-to-one message as the user knows them: the alias the
// chat library gives (the buddy's or the account's), else the user part of
// the writer's address. Without an alias the chat library gives an address
// again, the full one with the resource.
std::string imWriterText(const std::string& address, const char* alias) {
    const std::string given = alias ? alias : "";
    if (!given.empty() && given.find('@') == std::string::npos) return given;
    return JidToUserName(address.empty() ? given : address);
}

void create(PurpleConversation* conversation) {
    auto* data = new ConversationUiData;
    data->conversation = conversation;
    conversation->ui_data = data;
    if (auto* window = MainWindowServices()) window->AttachConversationToLiveRoom(conversation);
}

void destroy(PurpleConversation* conversation) {
    if (auto* window = MainWindowServices()) window->CloseConversationWindow(conversation);
    delete static_cast<ConversationUiData*>(conversation->ui_data);
    conversation->ui_data = nullptr;
}

void writeConv(PurpleConversation* conversation, const char* name, const char* alias, const char* message,
               PurpleMessageFlags flags, time_t mtime) {
    auto* data = GetConversationUiData(conversation);
    if (data == nullptr) return;
    if (flags & PURPLE_MESSAGE_SYSTEM) return;
    // The chat library names the partner as the writer of a sent message
    // and gives the own account in the alias.
    const char* sender = (flags & PURPLE_MESSAGE_SEND) && alias && *alias ? alias : name;
    if (purple_conversation_get_type(conversation) == PURPLE_CONV_TYPE_IM) {
        const char* address = (flags & PURPLE_MESSAGE_SEND)
                                  ? purple_account_get_username(purple_conversation_get_account(conversation))
                                  : name;
        data->senderUtf8 = imWriterText(address ? address : "", alias);
    } else {
        data->senderUtf8 = sender ? sender : "";
    }
    data->flags = flags & (PURPLE_MESSAGE_SEND | PURPLE_MESSAGE_RECV);
    data->delayed = (flags & PURPLE_MESSAGE_DELAYED) != 0;
    data->storedMessage = plat::text::fromUtf8(UnescapeMessageHtml(message));
    if (purple_account_is_connected(purple_conversation_get_account(conversation))) data->timeText = timeText(mtime);
    NotifyLiveRoomPlainMessage(conversation, sender, UnescapeMessageHtml(message).c_str(), flags, mtime);
    auto* window = MainWindowServices();
    if (window == nullptr) return;
    if (purple_conversation_get_type(conversation) == PURPLE_CONV_TYPE_IM && (flags & PURPLE_MESSAGE_RECV) &&
        data->chatWindow == nullptr)
        window->PresentConversation(conversation);
    window->OnConversationWritten(conversation);
}

// A room the signed-on user founds by joining (the server answered the
// join with "created") did not exist: it is left with a notice, unless the
// user's option (the user part of the account) reads "SuperAdmin". The
// owner entering a room that exists is no founding. Circle chats are
// exempt. The room is left after the current callback, which still uses
// the conversation, and only by the core that joined it.
void chatAddUsers(PurpleConversation* conversation, GList* users, gboolean) {
    const std::string name = purple_conversation_get_name(conversation);
    if (IsCircleChatName(name)) return;
    NotifyLiveRoomMembers(conversation, users, true);
    if (!WasRoomCreatedByOwnJoin(name)) return;
    PurpleConvChat* chat = PURPLE_CONV_CHAT(conversation);
    const char* nick = purple_conv_chat_get_nick(chat);
    for (GList* it = users; it != nullptr; it = it->next) {
        auto* user = static_cast<PurpleConvChatBuddy*>(it->data);
        if (nick == nullptr || user->name == nullptr || std::string(user->name) != nick ||
            !(user->flags & PURPLE_CBFLAGS_FOUNDER))
            continue;
        PurpleAccount* account = purple_conversation_get_account(conversation);
        const std::string own = JidToUserName(purple_account_get_username(account));
        if (GetAppOption(plat::text::fromUtf8(own)) == L"SuperAdmin") return;
        if (auto* window = MainWindowServices()) window->ShowNotice(L"聊天室不存在，可能已经关闭！");
        PostWhileCoreRuns([account, name] {
            if (PurpleConversation* room =
                    purple_find_conversation_with_account(PURPLE_CONV_TYPE_CHAT, name.c_str(), account))
                LeaveChatRoom(room);
        });
        return;
    }
}

void chatRemoveUsers(PurpleConversation* conversation, GList* names) {
    NotifyLiveRoomMembersLeft(conversation, names);
}

void present(PurpleConversation* conversation) {
    auto* window = MainWindowServices();
    if (window == nullptr) return;
    if (purple_conversation_get_type(conversation) == PURPLE_CONV_TYPE_CHAT) window->PresentCircleChat(conversation);
    else window->PresentConversation(conversation);
}

PurpleConversationUiOps ops = {
    create,  destroy, nullptr, nullptr, writeConv, chatAddUsers, nullptr, chatRemoveUsers, nullptr, present,
    nullptr, nullptr, nullptr, nullptr, nullptr,   nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

ConversationUiData* GetConversationUiData(PurpleConversation* conversation) {
    return conversation ? static_cast<ConversationUiData*>(conversation->ui_data) : nullptr;
}

void InstallConversationUiOps() { purple_conversations_set_ui_ops(&ops); }
