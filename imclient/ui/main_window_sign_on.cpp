// The main window's sign-on state: the chat core's start and end, the
// account's connection with its reconnect countdown, the account area and
// the presence choices, and the reset at sign-off.
#include <purple.h>

#include "app/portraits.h"
#include "net/cookie_manager.h"
#include "plugin/plugin_mgr.h"
#include "purple/core_setup.h"
#include "purple/talvor_account.h"
#include "push_buttons.h"
#include "system/system.h"
#include "text_label.h"
#include "ui/account_dialog.h"
#include "ui/circle_tree.h"
#include "ui/contact_dialogs.h"
#include "ui/controls/combo_box.h"
#include "ui/conversation_window.h"
#include "ui/dialog_singleton.h"
#include "ui/find_contact_dialog.h"
#include "ui/follow_page.h"
#include "ui/history_window.h"
#include "ui/live_room_hooks.h"
#include "ui/main_window.h"
#include "ui/main_window_parts.h"
#include "ui/main_window_texts.h"
#include "ui/passport_login.h"
#include "ui/profile_dialog.h"
#include "ui/scroll_panel.h"
#include "ui/settings_dialogs.h"

// Each connection passes `this` twice: as the handle, so that ShutdownChatCore can drop them
// together with one purple_signals_disconnect_by_handle call, and as the user data, which
// libpurple hands back as the last parameter of the callback. The unary plus turns a captureless
// lambda into the plain function pointer a C library can call, so these lambdas can't capture
// anything and reach the window through `w`.
void CQirvoIMClientDlg::ConnectCoreSignals() {
    void* account = CTalvorAccount::Instance().Handle();
    purple_signal_connect(account, "talvor-signed-on", this, PURPLE_CALLBACK(+[](CQirvoIMClientDlg* w) {
                              purple_debug_info("Talvor", "%s", "account signed on\n");
                              // The window goes first, so plugins are told of the sign-on when
                              // state_ is already kSignedOn.
                              w->OnSignedOn();
                              platform::CPluginMgr::Instance().OnSignedOn();
                          }),
                          this);
    purple_signal_connect(account, "talvor-account-got-masterhand", this,
                          PURPLE_CALLBACK(+[](int flag, CQirvoIMClientDlg* w) {
                              purple_debug_info("Talvor", "%s %s\n", "masterhand changed: ",
                                                flag ? "masterhand" : "not masterhand");
                              // The flag can change in the middle of a session; false tells
                              // UpdateAccountArea that this is not the sign-on itself.
                              w->UpdateAccountArea(false);
                          }),
                          this);
    purple_signal_connect(account, "talvor-account-icon-changed", this,
                          PURPLE_CALLBACK(+[](int changed, CQirvoIMClientDlg* w) {
                              if (changed) w->LoadPortrait();
                          }),
                          this);
    purple_signal_connect(purple_accounts_get_handle(), "account-signed-off", this,
                          PURPLE_CALLBACK(+[](PurpleAccount* a, CQirvoIMClientDlg* w) {
                              // The end of a registration's connection.
                              if (IsAccountRegistering(a)) return;
                              purple_debug_info("Talvor", "%s", "account signed off\n");
                              w->OnSignedOff();
                          }),
                          this);
    purple_signal_connect(purple_accounts_get_handle(), "account-status-changed", this,
                          PURPLE_CALLBACK(+[](PurpleAccount*, PurpleStatus*, PurpleStatus*, CQirvoIMClientDlg* w) {
                              // The statuses passed by the signal are ignored: the text and icon
                              // are drawn again from the combo's selection.
                              w->ShowCurrentStatus();
                          }),
                          this);
}

// Does nothing while the core counts as started, so SignOn can call it without knowing whether a
// restart came before. The flag is raised before InitLibpurple, so a failed start also counts
// until ShutdownChatCore clears it; no signals are connected in that case.
void CQirvoIMClientDlg::StartChatCore() {
    if (coreStarted_) return;
    coreStarted_ = true;
    SetMainWindowServices(this);
    if (!InitLibpurple(coreFolder)) return;
    // Has to follow the initialisation: libpurple accepts a connection only for an instance whose
    // signals are already registered, and the account signals are registered while the core
    // starts.
    ConnectCoreSignals();
}

void CQirvoIMClientDlg::ShutdownChatCore() {
    if (coreStarted_) {
        // The core's shutdown signs the account off (OnSignedOff).
        ShutdownLibpurple();
        // The signals ended with the core; only a core still running (started
        // elsewhere) holds connections of this window.
        if (IsLibpurpleStarted()) purple_signals_disconnect_by_handle(this);
    }
    // Cleared last, so handlers that run during the shutdown, OnSignedOff among them, still see
    // the core as started.
    coreStarted_ = false;
}

// Begins a connection and returns before its outcome is known: OnSignedOn or OnConnectionError
// follows later. It needs state_ to be kOffline and both user name and password to be set, and
// otherwise returns without a message. The two early failures below put state_ back to kOffline,
// because a state left at kConnecting would make the next call return at once.
void CQirvoIMClientDlg::SignOn() {
    if (state_ != kOffline) return;
    CTalvorAccount& talvor = CTalvorAccount::Instance();
    if (talvor.GetUserName().empty() || talvor.GetPassword().empty()) return;
    StartChatCore();
    state_ = kConnecting;
    // Both tree objects are used unchecked, so they must exist before the first sign-on.
    for (CCircleTreeItems* t : {circles_.get(), circleGroups_.get()}) {
        t->EnsureHeading(CCircleTreeItems::kCreated);
        t->EnsureHeading(CCircleTreeItems::kJoined);
    }
    // Locked while connecting. OnSignedOn, ResetMainWindow, a cancelled attempt and both failures
    // below unlock it again, and a new way out of kConnecting has to do the same.
    btnMainMenu_->SetEnabled(false);
    btnReconnect_->SetVisible(false);
    btnCancelReconnect_->SetVisible(false);
    // During the attempt this button cancels; OnConnectButton decides by state_ and not by the
    // caption, so the two must change together.
    btnConnect_->SetText(L"取消连接");
    btnConnect_->SetToolTipText(L"取消连接");
    btnConnect_->SetVisible(true);

    PurpleAccount* account = talvor.FindAccount();
    // An account is created only when the lookup finds none, so repeated attempts reuse the one
    // the core already has.
    if (account == nullptr) account = talvor.CreateAccount(talvor.GetUserName(), talvor.GetPassword(), true);
    if (account == nullptr) {
        ShowStatusLine(imui::AccountCreationFailedText(talvor.GetUserName()));
        state_ = kOffline;
        btnConnect_->SetVisible(false);
        btnMainMenu_->SetEnabled(true);
        return;
    }
    // An account found in the core may still carry an earlier password, so the current one is
    // written over it before connecting, converted to the UTF-8 libpurple expects.
    if (!talvor.GetPassword().empty())
        purple_account_set_password(account, plat::text::toUtf8(talvor.GetPassword()).c_str());
    if (!purple_network_is_available()) {
        purple_debug_warning("account", "Network not connected; skipping reconnect\n");
        ShowStatusLine(L"没有网络连接，请检查网络连接后重连！");
        btnReconnect_->SetVisible(true);
        btnConnect_->SetVisible(false);
        state_ = kOffline;
        btnMainMenu_->SetEnabled(true);
        // From here on libpurple reports the network as available whatever it detects, so a later
        // attempt passes the check above and really tries to connect.
        purple_network_force_online();
        return;
    }
    ConnectTalvorAccount(account);
    purple_account_set_bool(account, "allow_stranger_message", FALSE);
    emotions_.Load();
}

// SignOn acts only from kOffline, and OnConnectionError doesn't reset state_. It is the sign-off
// during the shutdown that brings state_ back through OnSignedOff, so the shutdown has to come
// first.
void CQirvoIMClientDlg::RestartAndSignOn() {
    ShutdownChatCore();
    StartChatCore();
    SignOn();
}

// Shows why the connection failed and, for errors that may pass by themselves, starts the
// countdown to an automatic retry. The manual reconnect button appears in either case.
void CQirvoIMClientDlg::OnConnectionError(const std::string& textUtf8, int reason) {
    std::wstring message = imui::ConnectionFailedText(plat::text::fromUtf8(textUtf8));
    if (reason == PURPLE_CONNECTION_ERROR_NAME_IN_USE) {
        message = L"相同账号已在其他客户端登录";
        // A negative countdown_ means that no automatic retry is wanted, and OnNetworkConnected
        // respects it. Libpurple counts this error as fatal, so the block below doesn't start the
        // timer either; otherwise two clients of one account could keep throwing each other out.
        countdown_ = -1;
        PostToTerminal(UM_KICKEDOUT);
    }
    // Only errors that libpurple calls non-fatal, such as a lost network, are retried without the
    // user. A wrong password, for example, would just fail again.
    if (!purple_connection_error_is_fatal(static_cast<PurpleConnectionError>(reason))) {
        countdown_ = reconnectSeconds;
        setTimer(imui::kCountdownTimer, countdownTickMs);
        timerRunning_ = true;
        btnCancelReconnect_->SetVisible(true);
    }
    ShowStatusLine(message);
    btnReconnect_->SetVisible(true);
    btnConnect_->SetVisible(false);
}

// Cuts a waiting countdown short when the network returns. After a cancel or a sign-on elsewhere
// countdown_ is -1 and nothing happens.
void CQirvoIMClientDlg::OnNetworkConnected() {
    if (countdown_ < 0) return;
    // Reset before the restart, so another network notice doesn't restart the core again.
    countdown_ = -1;
    killTimer(imui::kCountdownTimer);
    timerRunning_ = false;
    RestartAndSignOn();
}

// One step of the countdown. With reconnectSeconds at 3, the first tick shows 2, the second shows
// 1, and the third reaches 0 and reconnects.
void CQirvoIMClientDlg::OnTimerTick() {
    --countdown_;
    if (countdown_ > 0) {
        ShowStatusLine(imui::CountdownText(countdown_));
        return;
    }
    // Stopped before the core restarts, so no further tick can start a second restart during the
    // sign-on.
    killTimer(imui::kCountdownTimer);
    timerRunning_ = false;
    ShutdownChatCore();
    StartChatCore();
    // Written before SignOn, so that an error text SignOn may show replaces this one and not the
    // other way round.
    ShowStatusLine(L"开始连接...");
    SignOn();
}

// Stops the timer first; a countdown still running would otherwise restart the core again in the
// middle of the new attempt.
void CQirvoIMClientDlg::OnReconnectNow() {
    killTimer(imui::kCountdownTimer);
    timerRunning_ = false;
    RestartAndSignOn();
}

// Gives up only the automatic retry: the reconnect button stays visible, and the -1 also keeps
// OnNetworkConnected from reconnecting.
void CQirvoIMClientDlg::OnCancelReconnect() {
    killTimer(imui::kCountdownTimer);
    timerRunning_ = false;
    countdown_ = -1;
    btnCancelReconnect_->SetVisible(false);
    ShowStatusLine(L"");
}

void CQirvoIMClientDlg::OnConnectButton() {
    if (state_ == kConnecting) {
        // An attempt under way is dropped by taking the whole core down. It is started again at
        // once but without SignOn, so the window then waits offline for the next press. In
        // kSignedOn the button does nothing.
        ShutdownChatCore();
        StartChatCore();
        btnConnect_->SetText(L"立即连接");
        btnConnect_->SetToolTipText(L"立即连接");
        ShowStatusLine(L"");
        state_ = kOffline;
        btnMainMenu_->SetEnabled(true);
    } else if (state_ == kOffline) {
        SignOn();
    }
}

void CQirvoIMClientDlg::RefreshFollowLists() {
    // The lists come from web requests that need the sign-in cookies, so nothing is asked before
    // those have arrived.
    if (!follow_ || GetCookieManager().CookieLine().empty()) return;
    follow_->RequestFollowers();
    follow_->RequestFollowings();
}

void CQirvoIMClientDlg::OnSignedOn() {
    // Set before UpdateAccountArea, which gives an expert the heading of created circles only in
    // kSignedOn.
    state_ = kSignedOn;
    UpdateAccountArea(true);
    for (ui::CTalvorPushButtonEx* t : tabs_) t->SetVisible(true);
    SelectTab(0);
    for (ui::CTalvorControlBase* c : {static_cast<ui::CTalvorControlBase*>(btnSearch_),
                                      static_cast<ui::CTalvorControlBase*>(btnChatRoom_),
                                      static_cast<ui::CTalvorControlBase*>(btnHead_),
                                      static_cast<ui::CTalvorControlBase*>(panelTop_),
                                      static_cast<ui::CTalvorControlBase*>(statusText_),
                                      static_cast<ui::CTalvorControlBase*>(btnStatus_),
                                      static_cast<ui::CTalvorControlBase*>(accountLabel_)})
        c->SetVisible(true);
    for (ui::CTalvorButtonEx* b : toolbar_) b->SetVisible(true);
    statusCombo_->show(plat::ShowCommand::ShowNoActivate);
    btnMainMenu_->SetEnabled(true);
    statusLine_->SetText(L"");
    statusLine_->SetVisible(false);
    btnConnect_->SetVisible(false);
    LoadPortrait();
    ShowAccountStatus(GetCurrentAccount());
    // The sign-in cookies of the web requests: asked from the passport
    // server by the stand-alone client, left by the launcher otherwise.
    if (standalone_) {
        const CTalvorAccount& account = CTalvorAccount::Instance();
        const plat::Handle self = handle();
        // The answer arrives later, when the window may be gone. The handle is therefore looked up
        // again, and `this` is used only if it still belongs to this window.
        StartPassportLogin(account.GetUserName(), account.GetPassword(), [self, this](const std::wstring&, int value) {
            purple_debug_info("Cookie", value ? "passport login succeeded\n" : "passport login refused\n");
            if (value && plat::Window::fromHandle(self) == this) RefreshFollowLists();
        });
    } else if (!LoadCookiesFromTokenFile(plat::sys::programFolder(), L"token.dat")) {
        purple_debug_error("Cookie Error:", "Load token.dat failed.\n");
    } else {
        // The launcher's cookies are loaded at this point, so the request can go out directly
        // instead of waiting for a callback.
        follow_->RequestFollowings();
    }
}

void CQirvoIMClientDlg::LoadPortrait() {
    portrait_ = LoadAccountPortrait();
    // The control receives a bare pointer; portrait_ has to keep the image for as long as the
    // control shows it.
    picPortrait_->SetImage(portrait_.get());
}

// Runs for a lost connection as well as for the core's shutdown. The top panel is hidden here
// because ResetMainWindow leaves it alone, and plugins are told last, when the window is already
// back in its signed-off look.
void CQirvoIMClientDlg::OnSignedOff() {
    state_ = kOffline;
    panelTop_->SetVisible(false);
    ResetMainWindow();
    CloseToolWindows();
    platform::CPluginMgr::Instance().OnSignedOff();
}

// Applies the expert flag to the circle headings, the account label and the chat-room button.
// Called with true from OnSignedOn and with false when the flag changes later.
void CQirvoIMClientDlg::UpdateAccountArea(bool atSignOn) {
    const bool expert = CTalvorAccount::Instance().IsMasterhand();
    // Only experts create circles: the heading of created circles goes,
    // at sign-on only while it holds none.
    if (!expert && circles_) circles_->DropCreatedHeading(atSignOn);
    // A user who became an expert gets the heading back.
    if (expert && circles_ && state_ == kSignedOn) circles_->EnsureHeading(CCircleTreeItems::kCreated);
    // The label shows the part before '@': "tom@host" becomes "tom", or "tom(高手)" for an expert.
    accountLabel_->SetText(imui::AccountLabel(plat::text::fromUtf8(GetCurrentAccountName()), expert));
    btnChatRoom_->SetEnabled(expert);
}

// An empty text clears the line but still leaves it visible; OnSignedOn hides it separately.
void CQirvoIMClientDlg::ShowStatusLine(const std::wstring& text) {
    statusLine_->SetText(text);
    statusLine_->SetVisible(true);
    statusLine_->Invalidate(&statusLine_->rect, false);
}

void CQirvoIMClientDlg::SetStatusText(const std::wstring& text) { ShowStatusLine(text); }

std::wstring CQirvoIMClientDlg::StatusLine() const { return statusLine_ ? statusLine_->text : std::wstring(); }
std::wstring CQirvoIMClientDlg::AccountText() const { return accountLabel_ ? accountLabel_->text : std::wstring(); }

void CQirvoIMClientDlg::ClearStatusChoices() {
    if (statusCombo_) statusCombo_->resetContent();
}

void CQirvoIMClientDlg::AddStatusChoice(const std::wstring& name, int primitive) {
    // Compared with the untranslated name, so this test has to come before the translation.
    if (!statusCombo_ || name == L"Chatty" || name == L"Extended away" || name == L"Offline") return;
    const std::wstring shown = TranslateStatusName(plat::text::toUtf8(name));
    // An entry that merely begins with the new text counts as a duplicate: with "离开状态" in the
    // list, "离开" would not be added.
    for (int i = 0; i < statusCombo_->count(); ++i)
        if (statusCombo_->text(i).rfind(shown, 0) == 0) return;
    const int index = statusCombo_->addString(shown);
    // The primitive travels with the entry, so OnStatusSelected and SelectStatusChoice depend
    // neither on the order of the list nor on its translated texts.
    statusCombo_->setItemData(index, static_cast<std::uintptr_t>(primitive));
}

// Selects by the stored primitive. Without a match the old selection stays, and the text is
// refreshed either way.
void CQirvoIMClientDlg::SelectStatusChoice(int primitive) {
    if (!statusCombo_) return;
    for (int i = 0; i < statusCombo_->count(); ++i)
        if (static_cast<int>(statusCombo_->itemData(i)) == primitive) statusCombo_->setCurSel(i);
    ShowCurrentStatus();
}

// Takes text and icon from the combo's selection. "离开" gives "[离开]" and the away icon; with
// nothing selected the text is "[]" and the icon falls back to the online one.
void CQirvoIMClientDlg::ShowCurrentStatus() {
    if (!statusCombo_ || !statusText_) return;
    const int sel = statusCombo_->curSel();
    const std::wstring shown = sel >= 0 ? statusCombo_->text(sel) : std::wstring();
    statusText_->SetText(L"[" + shown + L"]");
    if (iconStatus_) {
        iconStatus_->SetImage(std::wstring(imui::StatusIconId(shown)));
        btnStatus_->Invalidate(&btnStatus_->rect, false);
    }
}

void CQirvoIMClientDlg::OnStatusSelected() {
    const int sel = statusCombo_->curSel();
    if (sel < 0) return;
    const auto primitive = static_cast<PurpleStatusPrimitive>(statusCombo_->itemData(sel));
    const char* id = purple_primitive_get_id_from_type(primitive);
    // Offline is a status in libpurple too, but it isn't set from this list.
    if (id == nullptr || std::string(id) == "offline") return;
    // The closing nullptr ends the variable list of status attributes, which is empty here.
    if (PurpleAccount* account = GetCurrentAccount()) purple_account_set_status(account, id, TRUE, nullptr);
    ShowCurrentStatus();
}

void CQirvoIMClientDlg::ResetMainWindow() {
    // The rows are removed before items_ and the circle records, so no tree is left showing rows
    // whose data is gone.
    for (CTalvorTreeCtrl* t : {&contactTree_, &circleGroupTree_, &circleTree_})
        if (t->exists()) t->deleteAllItems();
    items_.clear();
    for (CCircleTreeItems* t : {circles_.get(), circleGroups_.get()})
        if (t) t->Forget();
    for (CTalvorTreeCtrl* t : {&contactTree_, &circleGroupTree_, &circleTree_})
        if (t->exists()) t->hide();
    for (ui::CTalvorScrollPanel* p : treePanels_)
        if (p) p->SetVisible(false);
    if (follow_) {
        follow_->ClearFollowers();
        follow_->ClearFollowings();
        follow_->Show(false);
    }
    for (ui::CTalvorPushButtonEx* t : tabs_) {
        t->SetCheck(false);
        t->SetVisible(false);
    }
    for (ui::CTalvorControlBase* c : {static_cast<ui::CTalvorControlBase*>(btnSearch_),
                                      static_cast<ui::CTalvorControlBase*>(btnChatRoom_),
                                      static_cast<ui::CTalvorControlBase*>(btnHead_),
                                      static_cast<ui::CTalvorControlBase*>(statusText_),
                                      static_cast<ui::CTalvorControlBase*>(btnStatus_)})
        c->SetVisible(false);
    for (ui::CTalvorButtonEx* b : toolbar_) b->SetVisible(false);
    if (statusCombo_ && statusCombo_->exists()) statusCombo_->hide();
    accountLabel_->SetText(L"");
    accountLabel_->SetVisible(false);
    btnMainMenu_->SetEnabled(true);
    // OnSignedOn hid this line; it comes back so that the reason for a lost connection can be
    // read.
    statusLine_->SetVisible(true);
}

void CQirvoIMClientDlg::CloseToolWindows() {
    // These are bare pointers to windows that toolWindows_ also holds, so they are dropped before
    // DestroyAll can leave them dangling.
    validations_.clear();
    ui::CloseDialogSingletons();
    toolWindows_.DestroyAll();
    // Each window is destroyed before the first object is released, so a handler that runs during
    // one destroy doesn't meet another dialog already deleted.
    if (addGroup_) addGroup_->destroy();
    if (settings_) settings_->destroy();
    if (history_) history_->destroy();
    if (addBuddy_) addBuddy_->destroy();
    if (findContact_) findContact_->destroy();
    if (profile_) profile_->destroy();
    findContact_.reset();
    profile_.reset();
    addGroup_.reset();
    settings_.reset();
    history_.reset();
    addBuddy_.reset();
    if (GetLiveRoomHooks().closeCircleWindows) GetLiveRoomHooks().closeCircleWindows();
}
