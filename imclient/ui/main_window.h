#pragma once
// CQirvoIMClientDlg: the IM client's main window. It talks to the main
// terminal (whose view handle comes on the command line), owns the sign-on
// state of the one chat account with its reconnect countdown, shows the
// buddy list in the contact tree and opens the other windows from its
// menus. It is the core's IMainWindowServices.
//
// The class is spread over several sources, one job each:
//   main_window.cpp           start-up, command line, buttons' actions, the
//                             capture key, copy data and window messages
//   main_window_controls.cpp  the windowless controls, trees and layout
//   main_window_sign_on.cpp   the chat core, sign-on, reconnect countdown,
//                             account area and presence choices
//   main_window_contacts.cpp  the contact and circle trees and their menus
//   main_window_menus.cpp     the main and status menus and their commands
//   main_window_windows.cpp   the chat, history, find-contact, information,
//                             profile, friend-request and debug windows
//
// Threads: UI thread only; the chat library calls back on it too.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/window_registry.h"
#include "core/emotion_catalog.h"
#include "purple/main_window_services.h"
#include "talvor_dialog.h"
#include "ui/controls/tree_view.h"
#include "ui/program_messages.h"

namespace plat {
class ComboBox;
}
namespace ui {
class CTalvorText;
class CTalvorButtonEx;
class CTalvorPushButtonEx;
class CTalvorPanel;
class CTalvorPictureBox;
class CTalvorScrollPanel;
}  // namespace ui
namespace plat {
class Image;
}
struct RoomRequest;
namespace menu {
class CTalvorMenu;
}

// Messages of the main window and of the main terminal.
inline constexpr std::uint32_t UM_LEAVECHATROOM = 1141;
inline constexpr std::uint32_t UM_OPENCIRCLECHAT = 1142;
inline constexpr std::uint32_t UM_OPENIMCHAT = 1143;  // wparam account, lparam new std::string (UTF-8 user)
inline constexpr std::uint32_t UM_DESTROYTOOLWINDOW = 1144;
inline constexpr std::uint32_t UM_REFRESHFOLLOWLISTS = 1145;

// The capture hot key's id (Alt+Shift+X).
inline constexpr int kCaptureHotKeyId = 0x6002;

// The tree controls of the main window (contact tree 1005, circle trees
// 1006 and 1007).
class CConversationDlg;
class CHistoryMsgDlg;
class CAddBuddyDlg;
class CAddGroupDlg;
class CSystemSettingDlg;
class CValidateMsgDlg;
class CDebugDlg;
class CSearchBuddyDlg;
class CViewBuddyInfoDlg;
class CModifyUserInfoDlg;
class CFollowPage;
class CCircleTreeItems;

class CTalvorTreeCtrl : public plat::TreeView {
public:
    ~CTalvorTreeCtrl() override { destroy(); }
};

class CQirvoIMClientDlg : public ui::CTalvorDialog, public IMainWindowServices {
public:
    static constexpr int kTemplateId = 102;
    enum ConnectionState { kOffline = 0, kConnecting = 1, kSignedOn = 2 };
    enum ControlId { IDC_CONTACT_TREE = 1005, IDC_CIRCLE_GROUP_TREE = 1006, IDC_CIRCLE_TREE = 1007, IDC_STATUS = 1010 };

    // `args`: the command line after the program name; the first is the
    // main terminal's view handle in decimal.
    CQirvoIMClientDlg(std::vector<std::string> args, bool standalone);
    ~CQirvoIMClientDlg() override;

    // Creates the window (hidden unless standalone) and runs its start-up.
    bool Create();

    // ---- Connection (reconnect countdown and buttons) -----------------------------
    void StartChatCore();
    void SignOn();
    void RestartAndSignOn();
    void ShutdownChatCore();
    void OnReconnectNow();
    void OnCancelReconnect();
    void OnConnectButton();
    void OnTimerTick();
    void OnSignedOn();
    void OnSignedOff();
    void UpdateAccountArea(bool signingOn);
    // The account's picture into the head button (the default one without).
    void LoadPortrait();

    // ---- Menus ------------------------------------------------------------------------
    // Fills the main menu as it is shown now.
    void BuildMainMenu(::menu::CTalvorMenu& menu);
    void ShowMainMenu();
    // The status button's menu: one entry per presence choice (4100 up).
    void BuildStatusMenu(::menu::CTalvorMenu& menu);
    void ShowStatusMenu();
    ui::CTalvorButtonEx* StatusButton() const { return btnStatus_; }
    // The portrait button of the caption, which opens 我的资料.
    ui::CTalvorButtonEx* HeadButton() const { return btnHead_; }
    ui::CTalvorPictureBox* StatusIcon() const { return iconStatus_; }
    // Fills the contact tree's menu for an item (0: the empty area).
    void BuildContactMenu(plat::TreeItem item, ::menu::CTalvorMenu& menu);
    void OnMenuCommand(int id);
    void OnContactCommand(plat::TreeItem item, int id);
    void SelectTab(int tab);  // 0 contacts, 1 circles, 2 follow page

    // ---- IMainWindowServices -----------------------------------------------------
    void OnNetworkConnected() override;
    void OnConnectionError(const std::string& textUtf8, int reason) override;
    void SetStatusText(const std::wstring& text) override;
    void ClearStatusChoices() override;
    void AddStatusChoice(const std::wstring& name, int primitive) override;
    void SelectStatusChoice(int primitive) override;
    void InsertBlistNode(PurpleBlistNode* node) override;
    void UpdateBlistNodeText(PurpleBlistNode* node) override;
    void RemoveBlistNode(PurpleBlistNode* node) override;
    void ShowAddContact(const std::wstring& userId) override;
    void ShowValidationRequest(const FriendRequest& request) override;
    std::wstring GetFindContactText() override;
    void ShowSearchRows(const std::vector<std::wstring>& rows) override;
    void ShowNotice(const std::wstring& text) override;
    void AttachConversationToLiveRoom(PurpleConversation* conversation) override;
    void PresentConversation(PurpleConversation* conversation) override;
    void PresentCircleChat(PurpleConversation* conversation) override;
    void CloseConversationWindow(PurpleConversation* conversation) override;
    void OnConversationWritten(PurpleConversation* conversation) override;
    void ShowHistory(const std::wstring& title, const std::vector<std::string>& logPaths) override;
    CHistoryMsgDlg* HistoryWindow() const { return history_.get(); }
    CAddBuddyDlg* AddBuddyWindow() const { return addBuddy_.get(); }
    CAddGroupDlg* AddGroupWindow() const { return addGroup_.get(); }
    CSystemSettingDlg* SettingsWindow() const { return settings_.get(); }
    // Windows the main window deletes when they ask (UM_DESTROYTOOLWINDOW)
    // or at sign-off: the friend requests.
    CTalvorWindowManager& ToolWindows() { return toolWindows_; }
    // The friend-request windows open now, oldest first.
    const std::vector<CValidateMsgDlg*>& ValidationWindows() const { return validations_; }
    // The debug window while it is open (it deletes itself when closed).
    CDebugDlg* DebugWindow() const { return debug_; }
    void OpenDebugWindow();
    // The find-contact window (a hidden one is made again); raised and shown.
    void ShowFindContact();
    CSearchBuddyDlg* FindContactWindow() const { return findContact_.get(); }
    // The information window of a user for the signed-on account, found
    // again by its key; asks for the user's data. 0 without a connection.
    int ShowContactInfo(const std::wstring& userName);
    CViewBuddyInfoDlg* ContactInfoWindow(const std::wstring& userName) const;
    // The own profile window (a hidden one is made again) for the user.
    void ShowMyProfile(const std::wstring& userName);
    // The capture hot key (WM_HOTKEY): the capture window unless a live
    // room's window is in front.
    void OnHotKey(int id, plat::Window* foreground);
    CModifyUserInfoDlg* ProfileWindow() const { return profile_.get(); }
    // "版本:" and the version, then the copyright line.
    std::wstring AboutText() const;
    // Renames a group or a contact's alias through the rename dialog.
    void RenameItem(plat::TreeItem item);

    void OpenChatWindow(PurpleAccount* account, const std::string& userUtf8);
    // Makes the chat window of a conversation and binds them.
    CConversationDlg* CreateChatWindow(PurpleConversation* conversation, bool focusOwed);

    plat::LResult handleMessage(plat::Message& m) override;

    // ---- State, for the tests and the windows that ask -------------------------------
    int State() const { return state_; }
    int Countdown() const { return countdown_; }
    bool CoreStarted() const { return coreStarted_; }
    plat::Handle Terminal() const { return terminal_; }
    std::wstring StatusLine() const;
    std::wstring AccountText() const;
    CTalvorTreeCtrl& ContactTree() { return contactTree_; }
    plat::ComboBox& StatusSelector() { return *statusCombo_; }
    ui::CTalvorButtonEx* ReconnectButton() const { return btnReconnect_; }
    ui::CTalvorButtonEx* CancelReconnectButton() const { return btnCancelReconnect_; }
    ui::CTalvorButtonEx* ConnectButton() const { return btnConnect_; }
    ui::CTalvorButtonEx* MainMenuButton() const { return btnMainMenu_; }
    ui::CTalvorButtonEx* ChatRoomButton() const { return btnChatRoom_; }
    ui::CTalvorPushButtonEx* TabButton(int i) const { return tabs_[i]; }
    // The tree item of a buddy-list node; 0 when it has none.
    plat::TreeItem ItemOf(PurpleBlistNode* node) const;
    // The chat window of a conversation; null when it has none.
    CConversationDlg* ChatWindowOf(PurpleConversation* conversation) const;
    const CEmotionCatalog& Emotions() const { return emotions_; }
    // The follow page (tab 3).
    CFollowPage& FollowPage() { return *follow_; }
    // Both follow lists again, when the sign-in cookie is known.
    void RefreshFollowLists();
    // The circle tree: circles by their chat-library node, under the
    // headings "我创建的圈子" (owned) and "我加入的圈子".
    void InsertCircleNode(const void* node, const std::wstring& name, bool owned) override;
    void UpdateCircleNodeText(const void* node, const std::wstring& name) override;
    void RemoveCircleNode(const void* node) override;
    CTalvorTreeCtrl& CircleTree() { return circleTree_; }
    CTalvorTreeCtrl& CircleGroupTree() { return circleGroupTree_; }
    // The scroll panels of the contact (0) and circle (1) trees.
    ui::CTalvorScrollPanel* TreePanel(int i) const { return treePanels_[i]; }
    CCircleTreeItems& CircleItems() { return *circles_; }
    CCircleTreeItems& CircleGroupItems() { return *circleGroups_; }
    // The circle tree's menu of an item (none: the empty area), as shown.
    void BuildCircleMenu(plat::TreeItem item, ::menu::CTalvorMenu& menu);

    // Countdown length and tick, injectable so a test need not wait 30 s.
    int reconnectSeconds = 30;
    unsigned countdownTickMs = 1000;
    // Where the chat library keeps its files; the user data folder's
    // "purple" by default.
    std::filesystem::path coreFolder;
    // The program's main window ends the program's loop when it goes.
    bool endsProgram = false;

protected:
    bool onInitDialog() override;
    void OnCreateControls() override;

private:
    void ReadCommandLine();
    void OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void CreateTrees();
    void LayoutWindows();
    void ResetMainWindow();
    void CloseToolWindows();
    void ConnectCoreSignals();
    void ShowStatusLine(const std::wstring& text);
    void ShowCurrentStatus();
    void OnStatusSelected();
    void OnTreeNotify(const plat::NotifyHeader& header);
    void InsertGroupItem(PurpleBlistNode* group);
    void InsertBuddyItem(PurpleBlistNode* node);
    std::wstring LabelOf(PurpleBlistNode* node) const;
    void RefreshGroupOf(PurpleBlistNode* node);
    void ForgetItem(plat::TreeItem item);
    PurpleBlistNode* NodeOf(plat::TreeItem item) const;
    void OnCopyData(plat::Handle sender, const plat::CopyDataStruct& record);
    // Reports a terminal request to the chat-room log server.
    void LogChatRoomRequest(const std::wstring& context, const RoomRequest& request);
    void PostToTerminal(std::uint32_t id, plat::WParam w = 0, plat::LParam l = 0);
    // Alt+Shift+X anywhere in the client.
    bool OnCaptureKey(plat::Window* target, int vk, bool down, bool repeat);

    std::vector<std::string> args_;
    bool standalone_;
    plat::Handle terminal_ = 0;
    int state_ = kOffline;
    bool coreStarted_ = false;
    int countdown_ = -1;
    bool timerRunning_ = false;

    CTalvorTreeCtrl contactTree_;
    CTalvorTreeCtrl circleGroupTree_;
    CTalvorTreeCtrl circleTree_;
    ui::CTalvorScrollPanel* treePanels_[2] = {nullptr, nullptr};  // contact, circle; controls of the window
    std::unique_ptr<plat::ComboBox> statusCombo_;
    std::map<PurpleBlistNode*, plat::TreeItem> items_;
    std::map<PurpleConversation*, std::unique_ptr<CConversationDlg>> chats_;
    // The conversation whose window PresentConversation just made and
    // filled, so the write notice that follows does not write it again.
    PurpleConversation* justPresented_ = nullptr;
    std::vector<std::wstring> groupNames_;
    int tab_ = 0;

    // Windowless controls, owned by the dialog's control list.
    ui::CTalvorText* statusLine_ = nullptr;
    ui::CTalvorButtonEx* btnReconnect_ = nullptr;
    ui::CTalvorButtonEx* btnCancelReconnect_ = nullptr;
    ui::CTalvorButtonEx* btnConnect_ = nullptr;
    ui::CTalvorPanel* panelTop_ = nullptr;
    ui::CTalvorText* accountLabel_ = nullptr;
    ui::CTalvorText* statusText_ = nullptr;
    ui::CTalvorButtonEx* btnHead_ = nullptr;
    ui::CTalvorButtonEx* btnStatus_ = nullptr;
    ui::CTalvorPictureBox* iconStatus_ = nullptr;
    ui::CTalvorPictureBox* picPortrait_ = nullptr;
    std::shared_ptr<plat::Image> portrait_;
    ui::CTalvorButtonEx* btnMainMenu_ = nullptr;
    ui::CTalvorButtonEx* btnSearch_ = nullptr;
    ui::CTalvorButtonEx* btnChatRoom_ = nullptr;
    ui::CTalvorButtonEx* toolbar_[3] = {};
    ui::CTalvorPushButtonEx* tabs_[3] = {};
    std::unique_ptr<::menu::CTalvorMenu> menu_;
    std::map<ui::CEventObject*, std::function<void()>> buttonActions_;
    CEmotionCatalog emotions_;
    std::unique_ptr<CHistoryMsgDlg> history_;
    std::unique_ptr<CAddBuddyDlg> addBuddy_;
    std::unique_ptr<CAddGroupDlg> addGroup_;
    std::unique_ptr<CSystemSettingDlg> settings_;
    std::unique_ptr<CSearchBuddyDlg> findContact_;
    std::unique_ptr<CModifyUserInfoDlg> profile_;
    // Information windows for the rest of the run, by their key.
    std::map<std::wstring, std::unique_ptr<CViewBuddyInfoDlg>> contactInfos_;
    CTalvorWindowManager toolWindows_;
    std::vector<CValidateMsgDlg*> validations_;  // owned by toolWindows_
    CDebugDlg* debug_ = nullptr;
    bool debugSinkInstalled_ = false;
    int captureKeyFilter_ = 0;
    std::unique_ptr<CFollowPage> follow_;
    std::unique_ptr<CCircleTreeItems> circles_;
    std::unique_ptr<CCircleTreeItems> circleGroups_;
    bool altHeld_ = false;
    bool shiftHeld_ = false;
};

// Installs the factory that makes the main window at start-up.
void InstallMainWindowFactory(int argc, char** argv);
