/*
 * Keeps the circle chat windows in a map by conversation and brings them up for the user, for
 * arriving messages and for rooms just joined. Opening and presenting look for an existing window
 * first and make one when there is none. A window the user closed stays in the map until a posted
 * task frees it, so a lookup also checks that it still exists. A circle not joined yet is
 * remembered by its room name until the chat-joined signal comes. The live-room hooks are the way
 * in from the rest of the program.
 */
#include "circle/circle_chat_windows.h"

#include <map>
#include <memory>
#include <set>
#include <string>

#include <purple.h>

#include "circle/circle_chat.h"
#include "circle/circle_chat_source.h"
#include "circle/create_circle.h"
#include "circle/room_members.h"
#include "net/ui_dispatcher.h"
#include "purple/conversation_services.h"
#include "purple/core_setup.h"
#include "purple/main_window_services.h"
#include "ui/live_room_hooks.h"
#include "ui/main_window.h"
#include "ui/message.h"
#include "ui/window.h"

namespace {

// Never destroyed: windows left at the program's end must not outlive the
// window system in a static destructor.
std::map<PurpleConversation*, std::unique_ptr<CCircleChatDlg>>& CircleChatWindows() {
    static auto* windows = new std::map<PurpleConversation*, std::unique_ptr<CCircleChatDlg>>;
    return *windows;
}

// Whether the user is typing in the window (it holds the keyboard focus).
bool CircleWindowHoldsKeyboard(const plat::Window& window) {
    // The focus may sit in a control inside the window, so the search climbs from child to parent
    // and stops at the first window that is not a child.
    plat::Window* w = plat::Window::fromHandle(plat::Window::focus());
    while (w && w->parent() && (w->style() & plat::ws::Child)) w = w->parent();
    return w == &window;
}

// Frees a closed window after the message being handled, which may be its
// own; a newer window of the same conversation stays.
void ForgetCircleChatWindow(CCircleChatDlg* window) {
    // Searching by window pointer rather than by key is what spares a replacement. The pointer is
    // compared here, not followed.
    utils::CAsyncFuncWndDispatcherImpl::Instance().Post([window] {
        auto& windows = CircleChatWindows();
        for (auto it = windows.begin(); it != windows.end(); ++it)
            if (it->second.get() == window) {
                // Erasing invalidates the iterator, so the loop has to end right after.
                windows.erase(it);
                return;
            }
    });
}

// Circle chats the user opened before they were joined, by the name their
// conversation will have: their windows open once the room is joined.
std::set<std::string>& CircleChatsAwaitingJoin() {
    static std::set<std::string> names;
    return names;
}
// Its address is what counts: the signal connection is made and dropped under it as the handle.
int g_circleChatJoinHandle;

void OnCircleChatJoined(PurpleConversation* conversation, gpointer) {
    const char* name = conversation ? purple_conversation_get_name(conversation) : nullptr;
    // The erase both tests and uses up the entry. It returns 0 for a room nobody waits for, and a
    // later join of the same room opens nothing unless the user asked again.
    if (name == nullptr || CircleChatsAwaitingJoin().erase(name) == 0) return;
    OpenCircleChatWindow(conversation);
}

void AwaitCircleChatJoin(const std::string& chatName) {
    if (!IsLibpurpleStarted()) return;
    CircleChatsAwaitingJoin().insert(chatName);
    // Once per start of the core: a new start has new signals.
    purple_signals_disconnect_by_handle(&g_circleChatJoinHandle);
    // With the old connection dropped just before, one remains however many rooms are awaited.
    // Names added earlier stay in the set.
    purple_signal_connect(purple_conversations_get_handle(), "chat-joined", &g_circleChatJoinHandle,
                          PURPLE_CALLBACK(OnCircleChatJoined), nullptr);
}

CCircleChatDlg* MakeCircleChatWindow(PurpleConversation* conversation, bool focusOwed) {
    // Null when the services are not the main window. The chat window then gets no emotions and
    // the three callbacks below stay unset. When they are set they hold a plain pointer, so the
    // main window has to outlive them.
    auto* main = dynamic_cast<CQirvoIMClientDlg*>(MainWindowServices());
    auto window = std::make_unique<CCircleChatDlg>(conversation, focusOwed, main ? &main->Emotions() : nullptr);
    if (main) {
        window->openStock = [main](int stockId) {
            if (main->Terminal()) plat::post(main->Terminal(), UM_IMOPENSTOCK, static_cast<plat::WParam>(stockId), -1);
        };
        window->showMyProfile = [main](const std::wstring& user) { main->ShowMyProfile(user); };
        window->showContactInfo = [main](const std::wstring& user) { main->ShowContactInfo(user); };
    }
    window->onClosed = ForgetCircleChatWindow;
    // On failure the unique_ptr frees the new window and the map is left as it was.
    if (!window->Create()) return nullptr;
    CCircleChatDlg* raw = window.get();
    auto& windows = CircleChatWindows();
    if (auto old = windows.find(conversation); old != windows.end()) {
        // A closed window still waiting to be freed.
        old->second->onClosed = nullptr;
        // The task body is empty: destroying its capture is what frees the old window. A
        // shared_ptr keeps the lambda copyable, which a captured unique_ptr would not.
        utils::CAsyncFuncWndDispatcherImpl::Instance().Post(
            [gone = std::shared_ptr<CCircleChatDlg>(std::move(old->second))] {});
    }
    windows[conversation] = std::move(window);
    return raw;
}

}  // namespace

CCircleChatDlg* FindCircleChatWindow(PurpleConversation* conversation) {
    auto& windows = CircleChatWindows();
    auto it = windows.find(conversation);
    // A closed window still in the map counts as none, so callers make a new one instead of
    // showing a destroyed one.
    if (it == windows.end() || !it->second->exists()) return nullptr;
    return it->second.get();
}

CCircleChatDlg* PresentCircleChatWindow(PurpleConversation* conversation) {
    CircleChatCircle circle;
    if (conversation == nullptr || !FindCircleChatCircle(conversation, circle) || circle.quiet) return nullptr;
    if (CCircleChatDlg* window = FindCircleChatWindow(conversation)) {
        // Shown without activation, so a message does not take the keyboard from whatever the user
        // is typing in.
        if (!window->isVisible()) window->show(plat::ShowCommand::ShowNoActivate);
        if (!CircleWindowHoldsKeyboard(*window)) window->flash(true);
        return window;
    }
    CCircleChatDlg* window = MakeCircleChatWindow(conversation, false);
    if (window == nullptr) return nullptr;
    window->show(plat::ShowCommand::Minimize);
    window->flash(true);
    return window;
}

CCircleChatDlg* OpenCircleChatWindow(PurpleConversation* conversation) {
    if (conversation == nullptr) return nullptr;
    if (CCircleChatDlg* window = FindCircleChatWindow(conversation)) {
        window->show(plat::ShowCommand::Restore);
        window->bringToFront();
        return window;
    }
    CCircleChatDlg* window = MakeCircleChatWindow(conversation, true);
    if (window) window->show();
    return window;
}

CCircleChatDlg* OpenCircleTreeChat(PurpleCircle* circle) {
    if (circle == nullptr) return nullptr;
    if (PurpleConversation* chat = FindCircleTreeNodeChat(circle)) return OpenCircleChatWindow(chat);
    // Not in the circle's room yet: the window opens when the room is joined.
    const std::string chat = JoinCircleTreeNodeChat(circle);
    // The window opens when a chat-joined signal carries exactly this name.
    if (!chat.empty()) AwaitCircleChatJoin(chat);
    return nullptr;
}

void OnCircleChatWritten(PurpleConversation* conversation) {
    const ConversationUiData* data = GetConversationUiData(conversation);
    if (data == nullptr || data->delayed || data->flags == 0) return;
    CircleChatCircle circle;
    if (!FindCircleChatCircle(conversation, circle)) return;
    // Flags equal to PURPLE_MESSAGE_RECV may bring up a window. Other flags, such as those of a
    // sent message, write into one that is already open and never make one.
    CCircleChatDlg* window = data->flags == PURPLE_MESSAGE_RECV ? PresentCircleChatWindow(conversation)
                                                                : FindCircleChatWindow(conversation);
    if (window == nullptr) return;  // closed, and the circle asked for quiet
    window->WriteMessage(data->senderUtf8, data->storedMessage, data->timeText);
}

void CloseCircleChatWindow(PurpleConversation* conversation) {
    auto& windows = CircleChatWindows();
    auto it = windows.find(conversation);
    if (it == windows.end()) return;
    // Taken out of the map first, so a lookup made during destroy no longer finds it. With
    // onClosed cleared no freeing task is posted; the window is freed when this function returns.
    std::unique_ptr<CCircleChatDlg> window = std::move(it->second);
    windows.erase(it);
    window->onClosed = nullptr;
    window->destroy();
}

void CloseAllCircleChatWindows() {
    // The windows move to a local map, so nothing that destroy sets off can change the map this
    // loop walks. A moved-from map has no guaranteed content, hence the clear.
    auto windows = std::move(CircleChatWindows());
    CircleChatWindows().clear();
    for (auto& [conversation, window] : windows) {
        window->onClosed = nullptr;
        window->destroy();
    }
}

void InstallCircleChatWindows() {
    // Works on a copy of the present hooks, so those not set here survive. The changes take effect
    // with SetLiveRoomHooks at the end.
    LiveRoomHooks hooks = GetLiveRoomHooks();
    hooks.presentCircleChat = [](PurpleConversation* conversation) { PresentCircleChatWindow(conversation); };
    hooks.openCircleChat = [](PurpleCircle* circle) { OpenCircleTreeChat(circle); };
    hooks.circleChatWritten = OnCircleChatWritten;
    hooks.closeCircleChat = CloseCircleChatWindow;
    hooks.showCreateCircle = [] { ShowCreateCircleDlg(nullptr); };
    // With the other circle windows at sign-off, the chat windows and the
    // create-circle dialog go.
    hooks.closeCircleWindows = [others = hooks.closeCircleWindows] {
        if (others) others();
        CloseAllCircleChatWindows();
        if (CCreateCircleDlg* dialog = CCreateCircleDlg::Instance()) dialog->onCancel();
    };
    hooks.showRoomMembers = [](const std::string& room, const std::wstring& title) {
        ShowRoomMemberList(room, title, nullptr);
    };
    SetLiveRoomHooks(std::move(hooks));
}
