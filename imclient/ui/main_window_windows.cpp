// The windows the main window opens: chat windows, history, friend
// requests, find contact, contact information, own profile, debug window.
#include <purple.h>

#include "app/window_registry.h"
#include "core/install_info.h"
#include "core/user_ids.h"
#include "purple/account_services.h"
#include "purple/conversation_services.h"
#include "purple/core_setup.h"
#include "system/system.h"
#include "text/text.h"
#include "ui/contact_dialogs.h"
#include "ui/contact_info_dialog.h"
#include "ui/conversation_window.h"
#include "ui/find_contact_dialog.h"
#include "ui/history_window.h"
#include "ui/live_room_hooks.h"
#include "ui/main_window.h"
#include "ui/main_window_texts.h"
#include "ui/message_box.h"
#include "ui/profile_dialog.h"
#include "ui/settings_dialogs.h"
#include "ui/small_dialogs.h"

void CQirvoIMClientDlg::OpenDebugWindow() {
    // Creates the window on first use and afterwards only raises it. On failure debug_ returns to
    // null, so the next call tries again.
    if (!debug_) {
        debug_ = new CDebugDlg(&debug_);
        if (!debug_->Create()) {
            delete debug_;
            debug_ = nullptr;
            return;
        }
        // The sink reads debug_ anew for each line instead of keeping the window's pointer, so
        // lines that arrive while debug_ is null are dropped.
        SetDebugLineSink([this](const std::string& line) {
            if (debug_) debug_->AppendLine(line);
        });
        debugSinkInstalled_ = true;
    }
    debug_->show();
    debug_->bringToFront();
}

CConversationDlg* CQirvoIMClientDlg::ChatWindowOf(PurpleConversation* conversation) const {
    auto it = chats_.find(conversation);
    return it == chats_.end() ? nullptr : it->second.get();
}

// Returns null without touching chats_ if the window can't be created. Otherwise chats_ owns the
// window and the returned pointer is borrowed until CloseConversationWindow. Callers check
// ChatWindowOf first, since storing under a conversation that already has a window would delete
// that one.
CConversationDlg* CQirvoIMClientDlg::CreateChatWindow(PurpleConversation* conversation, bool focusOwed) {
    auto window = std::make_unique<CConversationDlg>(focusOwed, &emotions_);
    window->openStock = [this](int stockId) { PostToTerminal(UM_IMOPENSTOCK, static_cast<plat::WParam>(stockId), -1); };
    if (!window->Create()) return nullptr;
    window->SetConversation(conversation);
    CConversationDlg* raw = window.get();
    chats_[conversation] = std::move(window);
    return raw;
}

// Opens a chat at the user's own wish, so unlike PresentConversation it brings the window to the
// front. An existing conversation with the same user and account is reused, and so is its window.
void CQirvoIMClientDlg::OpenChatWindow(PurpleAccount* account, const std::string& userUtf8) {
    if (account == nullptr) {
        purple_debug_error("QirvoIMClientDlg", "assertion failed: account != NULL\n");
        return;
    }
    if (userUtf8.empty()) {
        purple_debug_error("QirvoIMClientDlg", "assertion failed: username != NULL\n");
        return;
    }
    PurpleConversation* conversation =
        purple_find_conversation_with_account(PURPLE_CONV_TYPE_IM, userUtf8.c_str(), account);
    if (conversation == nullptr) conversation = purple_conversation_new(PURPLE_CONV_TYPE_IM, account, userUtf8.c_str());
    if (conversation == nullptr) return;
    // Looked up only after the conversation exists, so a window that was made while it was being
    // created is found and not doubled.
    if (CConversationDlg* window = ChatWindowOf(conversation)) {
        window->show(plat::ShowCommand::Restore);
        window->bringToFront();
        return;
    }
    if (CConversationDlg* window = CreateChatWindow(conversation, true)) {
        window->ShowConversation(true);
        window->show();
    }
}

namespace {

// Whether the top-level window is the one the user is typing in (the
// foreground window of the desktop).
bool HoldsTheKeyboard(const plat::Window& window) {
    // The focus usually sits in a child control, so the walk climbs through the child windows to
    // their top level. With no focus in a known window the result is false.
    plat::Window* w = plat::Window::fromHandle(plat::Window::focus());
    while (w && w->parent() && (w->style() & plat::ws::Child)) w = w->parent();
    return w == &window;
}

}  // namespace

void CQirvoIMClientDlg::AttachConversationToLiveRoom(PurpleConversation* conversation) {
    const LiveRoomHooks& rooms = GetLiveRoomHooks();
    // The live-room hooks are optional; where none is installed the call does nothing.
    if (conversation && rooms.attachToRoom) rooms.attachToRoom(conversation);
}

void CQirvoIMClientDlg::PresentCircleChat(PurpleConversation* conversation) {
    const LiveRoomHooks& rooms = GetLiveRoomHooks();
    if (conversation && rooms.presentCircleChat) rooms.presentCircleChat(conversation);
}

// Shows a conversation that has a new message, without taking the focus. It works as a pair with
// OnConversationWritten: the conversation is noted in justPresented_, so the write that follows
// for the same message isn't shown and flashed a second time.
void CQirvoIMClientDlg::PresentConversation(PurpleConversation* conversation) {
    if (conversation == nullptr) return;
    if (CConversationDlg* window = ChatWindowOf(conversation)) {
        window->ShowConversation(false);
        if (!window->isVisible()) window->show(plat::ShowCommand::ShowNoActivate);
        // The window the user is looking at does not ask for attention.
        if (!HoldsTheKeyboard(*window)) window->flash(true);
        justPresented_ = conversation;
        return;
    }
    // A message for a chat without a window: the window opens minimised and
    // asks for attention instead of taking the focus.
    if (CConversationDlg* window = CreateChatWindow(conversation, false)) {
        window->ShowConversation(true);
        window->show(plat::ShowCommand::Minimize);
        window->flash(true);
        justPresented_ = conversation;
    }
}

// Called after a message was written to a conversation. Circle chats are passed to their hook
// first; then a window that already exists is brought up to date. A missing window isn't created
// here, as that is the part of PresentConversation.
void CQirvoIMClientDlg::OnConversationWritten(PurpleConversation* conversation) {
    if (const auto& circle = GetLiveRoomHooks().circleChatWritten;
        circle && purple_conversation_get_type(conversation) == PURPLE_CONV_TYPE_CHAT)
        circle(conversation);
    if (justPresented_ == conversation) {
        // The mark holds for one write only, so the next message in this conversation is handled
        // normally.
        justPresented_ = nullptr;
        return;
    }
    ConversationUiData* data = GetConversationUiData(conversation);
    CConversationDlg* window = ChatWindowOf(conversation);
    // Sent messages are written by the window that sent them.
    if (window == nullptr || data == nullptr || data->flags != PURPLE_MESSAGE_RECV) return;
    window->ShowConversation(false);
    if (!HoldsTheKeyboard(*window)) window->flash(true);
}

void CQirvoIMClientDlg::CloseConversationWindow(PurpleConversation* conversation) {
    if (const auto& circle = GetLiveRoomHooks().closeCircleChat) circle(conversation);
    auto it = chats_.find(conversation);
    if (it == chats_.end()) return;
    // Taken out of the map before it is destroyed, so anything that looks up the conversation
    // during the destroy finds no window. The object itself lives until the end of this function.
    std::unique_ptr<CConversationDlg> window = std::move(it->second);
    chats_.erase(it);
    window->destroy();
}

// One history window serves every request: it is created once, then given new logs and raised. A
// failed creation clears the pointer, so the next call starts afresh.
void CQirvoIMClientDlg::ShowHistory(const std::wstring& title, const std::vector<std::string>& logPaths) {
    if (!history_) {
        history_ = std::make_unique<CHistoryMsgDlg>(&emotions_);
        if (!history_->Create()) {
            history_.reset();
            return;
        }
    }
    // The logs have to be set before the tree is filled from them.
    history_->SetLogs(logPaths, title);
    history_->FillTree();
    history_->show(plat::ShowCommand::Restore);
    history_->bringToFront();
}

void CQirvoIMClientDlg::ShowAddContact(const std::wstring& userId) {
    if (!addBuddy_) {
        addBuddy_ = std::make_unique<CAddBuddyDlg>();
        if (!addBuddy_->Create()) {
            addBuddy_.reset();
            return;
        }
    }
    // The dialog is reused, so the contact is replaced on each call and Refresh follows to show
    // the new one.
    addBuddy_->SetBuddyJid(userId);
    addBuddy_->Refresh();
    addBuddy_->show();
}
void CQirvoIMClientDlg::ShowValidationRequest(const FriendRequest& request) {
    auto* window = new CValidateMsgDlg(handle());
    if (!window->Create()) {
        delete window;  // its destructor denies the request
        return;
    }
    toolWindows_.Add(window);
    // A second, non-owning list of the open requests; CloseToolWindows empties it before it
    // destroys the windows.
    validations_.push_back(window);
    window->SetRequest(request);
    // It waits for the user without taking the focus from what they do.
    window->show(plat::ShowCommand::Minimize);
    window->flash(true);
}
// ---- Find contact, contact information, my profile -------------------------------------

void CQirvoIMClientDlg::ShowFindContact() {
    // A window the user has closed or hidden is thrown away, so the next search starts with empty
    // fields; a visible one is kept and raised.
    if (findContact_ && (!findContact_->exists() || !findContact_->isVisible())) findContact_.reset();
    if (!findContact_) {
        auto window = std::make_unique<CSearchBuddyDlg>();
        if (!window->Create()) return;
        window->showContactInfo = [this](const std::wstring& user) { ShowContactInfo(user); };
        window->showAddContact = [this](const std::wstring& user) { ShowAddContact(user); };
        // Stored only once it is created and its callbacks are set, so findContact_ never holds a
        // half-made window.
        findContact_ = std::move(window);
    }
    findContact_->bringToFront();
    findContact_->show();
}

std::wstring CQirvoIMClientDlg::GetFindContactText() {
    return findContact_ && findContact_->exists() ? findContact_->GetSearchText() : std::wstring();
}

void CQirvoIMClientDlg::ShowSearchRows(const std::vector<std::wstring>& rows) {
    // Results can arrive after the user has closed the search; they are dropped then.
    if (!findContact_ || !findContact_->exists()) return;
    findContact_->ShowSearchRows(rows);
    findContact_->show();
}

// Keeps one window for each pair of own account and contact. Returns 0 only when there is no
// current account; a window that can't be created still gives 1.
int CQirvoIMClientDlg::ShowContactInfo(const std::wstring& userName) {
    if (GetCurrentAccount() == nullptr) return 0;
    const std::wstring key =
        ContactInfoKey(JidLeftOfAt(plat::text::fromUtf8(GetCurrentAccountName())), userName);
    // Null both when no window has this name and when the one found is of another type.
    auto* window = dynamic_cast<CViewBuddyInfoDlg*>(FindNamedWindow(key));
    if (window == nullptr) {
        auto made = std::make_unique<CViewBuddyInfoDlg>(userName);
        if (!made->Create()) return 1;
        window = made.get();
        RegisterNamedWindow(key, window);
        // The map owns the window, while the registry holds just the pointer under the same key.
        contactInfos_[key] = std::move(made);
    }
    window->RequestUserInfo(userName, 1);
    window->bringToFront();
    window->show();
    return 1;
}

// Has to build the key exactly as ShowContactInfo does, or open windows would not be found.
CViewBuddyInfoDlg* CQirvoIMClientDlg::ContactInfoWindow(const std::wstring& userName) const {
    const std::wstring key =
        ContactInfoKey(JidLeftOfAt(plat::text::fromUtf8(GetCurrentAccountName())), userName);
    const auto it = contactInfos_.find(key);
    return it == contactInfos_.end() ? nullptr : it->second.get();
}

void CQirvoIMClientDlg::ShowMyProfile(const std::wstring& userName) {
    if (profile_ && (!profile_->exists() || !profile_->isVisible())) profile_.reset();
    if (!profile_) {
        auto window = std::make_unique<CModifyUserInfoDlg>();
        if (!window->Create()) return;
        profile_ = std::move(window);
        // Fetched only for a new window. One that is already visible is just raised, so a reply
        // doesn't overwrite what the user is editing.
        profile_->FetchUserInfo(userName, 1);
    }
    profile_->bringToFront();
    profile_->show();
}

std::wstring CQirvoIMClientDlg::AboutText() const {
    const std::wstring version =
        standalone_ ? GetFileProductVersion(plat::sys::programFolder() / "QirvoIMClient") : GetInstalledVersion();
    return L"版本:" + version + L"\n" + imui::kCopyrightLine;
}

// Without an owner the box attaches itself to the window that has the focus, and the call returns
// only after the user has answered.
void CQirvoIMClientDlg::ShowNotice(const std::wstring& text) { ShowGeneralMessageBox(nullptr, L"提示", text, plat::MB_OK); }
