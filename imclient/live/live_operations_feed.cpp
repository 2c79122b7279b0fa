// What happens in the rooms' chats reaches their pages: live messages,
// members entering and leaving, the own account's loss of the room and
// kicks. Also installs the operations and the message conversion.
#include <ctime>

#include <purple.h>

#include "core/user_ids.h"
#include "live/black_list.h"
#include "live/live_operations.h"
#include "live/live_registry.h"
#include "live/qv_live.h"
#include "live/room_html.h"
#include "live/ui_handler.h"
#include "purple/core_setup.h"
#include "purple/live_messages.h"
#include "purple/main_window_services.h"
#include "text/text.h"
#include "ui/live_room_hooks.h"

namespace {

std::wstring liveFeedTime(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return plat::text::fromUtf8(text);
}

std::wstring liveFeedRoomName(PurpleConversation* conversation) {
    const char* name = purple_conversation_get_name(conversation);
    return JidLeftOfAt(plat::text::fromUtf8(name ? name : ""));
}

bool sameLiveName(const std::wstring& a, const std::wstring& b) {
    return plat::text::toUtf8(a).size() == plat::text::toUtf8(b).size() &&
           g_ascii_strcasecmp(plat::text::toUtf8(a).c_str(), plat::text::toUtf8(b).c_str()) == 0;
}

// The room of the conversation, when this conversation is its chat (a
// second account in the same room belongs to no room of this client).
CQvLive* liveFeedRoom(PurpleConversation* conversation) {
    CQvLive* room = CTalvorConversations::FindRoom(liveFeedRoomName(conversation));
    if (room == nullptr) {
        purple_debug_error("CLive", "file %s: line %d: assertion `%s' failed\n", __FILE__, __LINE__,
                           "pQvLive != NULL");
        return nullptr;
    }
    return room->conversation == conversation && room->pageOutput ? room : nullptr;
}

class LiveRoomFeed : public ILiveRoomEvents {
public:
    void OnLiveMessage(PurpleConversation* conversation, const LiveMessage& message) override {
        CQvLive* room = liveFeedRoom(conversation);
        if (room == nullptr) return;
        IUIHandler& page = *room->pageOutput;
        const std::wstring time = liveFeedTime(message.time);
        const std::wstring text = plat::text::fromUtf8(message.textUtf8);
        const std::wstring sender = plat::text::fromUtf8(message.senderUtf8);
        if (message.kind == "chat") {
            if (!message.delayed) page.InsertMessage(sender, time, text);
        } else if (message.kind == "live") {
            if (room->type.size() == 1) page.InsertExpertMsg(time, text);
            else page.InsertMessage(sender, time, text);
        } else if (message.kind == "question") {
            // The asker is the member who sent it: a question naming
            // someone else is shown under its sender.
            std::wstring asker = plat::text::fromUtf8(message.buddyUtf8);
            if (JidLeftOfAt(asker) != sender) asker = sender;
            page.InsertQuestion(asker, text);
        } else if (message.kind == "answer") {
            page.InsertAnswer(text, message.delayed);
        } else if (message.kind == "share-list") {
            page.ShowShareList(plat::text::fromUtf8(message.codeUtf8), std::to_wstring(message.id),
                               plat::text::fromUtf8(message.chartUtf8), message.delayed);
        } else if (message.kind == "formula") {
            page.ShowFormula(plat::text::fromUtf8(message.codeUtf8), message.delayed);
        }
    }

    void OnMemberChanged(PurpleConversation* conversation, const std::string& nickUtf8, int flags,
                         bool entered) override {
        CQvLive* room = liveFeedRoom(conversation);
        if (room == nullptr) return;
        const bool op = (flags & PURPLE_CBFLAGS_OP) != 0;
        const bool owner = op && (flags & PURPLE_CBFLAGS_FOUNDER) && sameLiveName(plat::text::fromUtf8(nickUtf8), room->name);
        if (owner) entered ? room->pageOutput->OnExpertEnter() : room->pageOutput->OnExpertLeave();
        else if (op) room->pageOutput->OnOperatorChanged();
    }

    void OnOwnRemoval(PurpleConversation* conversation) override {
        if (CQvLive* room = liveFeedRoom(conversation)) room->OnOffline();
    }

    void OnKicked(PurpleConversation* conversation) override {
        CQvLive* room = liveFeedRoom(conversation);
        if (room == nullptr) return;
        const std::wstring name = room->name;
        // After the chat library's callback, which still uses the
        // conversation (and must not wait for a message box): the notice,
        // then leaving the chat ends the room; a room without it ends by
        // itself.
        PurpleAccount* account = purple_conversation_get_account(conversation);
        const std::string chat = purple_conversation_get_name(conversation);
        PostWhileCoreRuns([account, chat, name] {
            if (auto* window = MainWindowServices()) window->ShowNotice(L"您已被踢出[" + name + L"]的聊天室!");
            PurpleConversation* left = purple_find_conversation_with_account(PURPLE_CONV_TYPE_CHAT, chat.c_str(), account);
            CQvLive* room = CTalvorConversations::FindRoom(name);
            if (left != nullptr && room != nullptr && room->conversation == left) CTalvorConversations::LeaveChatRoom(left);
            else if (room != nullptr && room->conversation == nullptr) room->Destroy();
        });
    }
};

}  // namespace

void InstallLiveOperations() {
    static LiveRoomFeed feed;
    SetLiveRoomEvents(&feed);
    SetLiveOperationsFactory([](CQvLive& room) -> std::unique_ptr<ILive> { return std::make_unique<CLive>(room); });
    SetRoomHtmlConverter([](CQvLive& room, const std::wstring& markup) {
        return CTalvorHtmlStringPreprocesserImpl::Instance().ToRoomHtml(&room, markup);
    });
    // The room's black list is this library's window; the member list and
    // the circle list belong to the circles' windows, reached through the
    // main window's hooks when the program has installed them.
    LiveRoomDialogs dialogs;
    dialogs.makeBlackList = [](PurpleConversation* conversation) -> std::unique_ptr<plat::Window> {
        auto dialog = std::make_unique<CBlackListDlg>(conversation);
        if (!dialog->Create()) return nullptr;
        return dialog;
    };
    dialogs.addToBlackList = [](plat::Window& window, const std::wstring& user) {
        if (auto* list = dynamic_cast<CBlackListDlg*>(&window)) list->AddMember(user);
    };
    dialogs.showMemberList = [](PurpleConversation* conversation, const std::wstring& room) {
        const char* name = conversation ? purple_conversation_get_name(conversation) : nullptr;
        if (const auto& show = GetLiveRoomHooks().showRoomMembers; show && name) show(name, room);
    };
    dialogs.showCircles = [](const std::wstring& room) {
        if (const auto& show = GetLiveRoomHooks().showCirclesOf) show(room);
    };
    SetLiveRoomDialogs(std::move(dialogs));
}
