/*
 * Shows who is in a chat room, one window per room, and lets the user message, befriend, look up,
 * kick or blacklist a member. A refresh asks the core for the member ids, and the reply rebuilds
 * every row. The list control, the names and the portraits run in parallel: row i is the same
 * member in all three, so they must be changed together. Menu choices and double clicks meet in
 * one command method. A map keyed by room owns the windows; cancelling only hides one, and the
 * next showing replaces a hidden one with a fresh window.
 */
#include "circle/room_members.h"

#include <map>

#include <purple.h>

#include "app/portraits.h"
#include "button_ex.h"
#include "circle/member_list.h"
#include "core/user_ids.h"
#include "list_box.h"
#include "menu/menu.h"
#include "panel.h"
#include "picture_box.h"
#include "purple/account_services.h"
#include "purple/buddy_services.h"
#include "purple/conversation_services.h"
#include "purple/core_setup.h"
#include "purple/main_window_services.h"
#include "purple/room_moderation.h"
#include "purple/room_services.h"
#include "skin_images.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/dialog_parts.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/scroll_panel.h"
#include "ui/window.h"

namespace {

constexpr plat::Color kRoomMembersGround = plat::rgb(22, 30, 44);
constexpr plat::Color kRoomMembersText = plat::rgb(220, 228, 242);
constexpr plat::Color kRoomMembersSelection = plat::rgb(44, 66, 104);
constexpr plat::Color kRoomMembersFrame = plat::rgb(72, 88, 116);

// Never destroyed, like every window holder of the program.
std::map<std::string, std::unique_ptr<CMemberListDlg>>& RoomMemberLists() {
    static auto* lists = new std::map<std::string, std::unique_ptr<CMemberListDlg>>;
    return *lists;
}

// The nick of a member's room id ("room@host/nick"): its user name.
std::string RoomMemberNick(const std::string& memberId) {
    // Cuts at the first slash: "lobby@host/ann" gives "ann", and a nick that itself contains a
    // slash stays whole. An id without a slash is returned unchanged.
    const auto slash = memberId.find('/');
    return slash == std::string::npos ? memberId : memberId.substr(slash + 1);
}

// Null when there is no current account or it has no open chat for the room, so callers have to
// allow for both.
PurpleConversation* RoomMembersConversation(const std::string& room) {
    PurpleAccount* account = GetCurrentAccount();
    return account ? purple_find_conversation_with_account(PURPLE_CONV_TYPE_CHAT, room.c_str(), account) : nullptr;
}

// `data` is the dialog given when the signal was connected.
void RoomMembersIconChanged(PurpleBuddy* buddy, gpointer data) {
    if (buddy && data) static_cast<CMemberListDlg*>(data)->OnBuddyIconChanged(purple_buddy_get_name(buddy));
}

}  // namespace

CMemberListDlg::CMemberListDlg(std::string roomUtf8, std::wstring title, plat::Window* parent)
    : ui::CTalvorDialog(imui::RegisteredDialog(kTemplateId, {{220, 480}, L"成员列表", 0x00030000}), parent),
      room_(std::move(roomUtf8)), title_(std::move(title)) {
    minTrackWidth = 200;
    minTrackHeight = 460;
}

// The signal handlers go first, so no icon change can reach a dialog that is being taken apart.
// The core is asked only while it is running.
CMemberListDlg::~CMemberListDlg() {
    if (IsLibpurpleStarted()) purple_signals_disconnect_by_handle(this);
    destroy();
}

bool CMemberListDlg::Create() { return ui::CTalvorDialog::Create(); }

void CMemberListDlg::OnCreateControls() {
    auto* panel = new ui::CTalvorPanel();
    panel->GetStyle()->name = L"UI_Init_Control::m_pPanelMemberList";
    panel->SetAnchor(1 | 2 | 4 | 8, 2, 26, 2, 33);
    panel->border = 1;
    panel->borderColor = kRoomMembersFrame;
    panel->fill = 1;
    panel->fillColor = kRoomMembersGround;
    // In a row 28 high, the 16 pixel role picture covers 6 to 22, the 20 pixel portrait 4 to 24
    // and the 18 pixel name 5 to 23, so all three are centred to within a pixel.
    constexpr imcircle::MemberRowLook kLook{28, 6, 4, 20, 5, kRoomMembersGround, kRoomMembersSelection, kRoomMembersText};
    ui::CTalvorScrollPanel* scroll = imcircle::MakeMemberList(kLook, 1, 1, 1, 1, list_);
    list_->itemDoubleClickedSignal.connect(this, &CMemberListDlg::OnListDoubleClicked);
    list_->itemRightClickedSignal.connect(this, &CMemberListDlg::OnListRightClicked);
    panel->AddControl(scroll);
    AddControl(panel);
    refresh_ = imui::ImButton(L"UI_Init_Control::pBtnRefresh", 4 | 8, 5, 4, 69, 24, L"刷新");
    refresh_->clickSignal.connect(this, &CMemberListDlg::OnRefreshClicked);
    AddControl(refresh_);
}

bool CMemberListDlg::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    // The dialog is passed twice: first as the handle by which the destructor disconnects, then as
    // the data that the callback casts back.
    if (IsLibpurpleStarted())
        purple_signal_connect(purple_blist_get_handle(), "buddy-icon-changed", this,
                              PURPLE_CALLBACK(RoomMembersIconChanged), this);
    setCaption(title_);
    Refresh();
    return true;
}

// The button stays disabled while the request is under way, and FillList enables it when the reply
// comes. The weak pointer is tested before exists(), because once the dialog is destroyed even
// that call would use freed memory.
void CMemberListDlg::Refresh() {
    if (refresh_) refresh_->SetEnabled(false);
    std::weak_ptr<int> alive = alive_;
    RequestRoomMembers(room_, [this, alive](const std::vector<std::string>& ids) {
        // A reply for a window that is gone is dropped.
        if (!alive.expired() && exists()) FillList(ids);
    });
}

// Replaces everything, so an empty reply leaves an empty list. The rows are deleted before the
// portraits, since the picture boxes were given bare pointers to images that portraits_ keeps
// alive.
void CMemberListDlg::FillList(const std::vector<std::string>& memberIds) {
    if (!list_) return;
    list_->DeleteAllItems();
    members_.clear();
    portraits_.clear();
    for (const std::string& id : memberIds) AddRow(RoomMemberNick(id));
    if (refresh_) refresh_->SetEnabled(true);
    list_->invalidate();
}

// The nick used in the room may differ from the account's user name, so a match with either
// counts. Without an open conversation only the user name is compared.
bool CMemberListDlg::IsMyself(const std::string& member) const {
    PurpleConversation* conversation = RoomMembersConversation(room_);
    const char* nick = conversation ? purple_conv_chat_get_nick(PURPLE_CONV_CHAT(conversation)) : nullptr;
    if (nick && member == nick) return true;
    return member == JidToUserName(GetCurrentAccountName());
}

// False when the room has no open conversation or no own nick is known there, which also hides the
// operator's entries in the menu.
bool CMemberListDlg::IAmOperator() const {
    PurpleConversation* conversation = RoomMembersConversation(room_);
    const char* nick = conversation ? purple_conv_chat_get_nick(PURPLE_CONV_CHAT(conversation)) : nullptr;
    return nick && IsChatRoomOperator(conversation, nick);
}

bool CMemberListDlg::RowIsOperator(int row) const {
    if (row < 0 || row >= static_cast<int>(members_.size())) return false;
    return IsChatRoomOperator(RoomMembersConversation(room_), members_[row]);
}

void CMemberListDlg::AddRow(const std::string& member) {
    const int index = list_->AddItem(plat::text::fromUtf8(member));
    // Has to come before RowIsOperator below, which refuses a row beyond the end of members_ and
    // would show the new member without the operator's picture.
    members_.push_back(member);
    std::shared_ptr<plat::Image> picture =
        IsMyself(member) ? LoadAccountPortrait()
                         : LoadBuddyPortrait(plat::text::toUtf8(UserNameToJid(plat::text::fromUtf8(member), GetCurrentServer())));
    // Stored even when null, so that the portraits keep the same indexes as the names.
    portraits_.push_back(picture);
    ui::CTalvorControlBase* panel = list_->GetItem(index);
    if (panel == nullptr) return;
    // Child indexes follow the order in which MakeMemberList fills the row template. The casts
    // give null for a child of another type, which is then skipped.
    if (auto* role = dynamic_cast<ui::CTalvorPictureBox*>(panel->children.GetAt(0)))
        role->SetImage(std::wstring(RowIsOperator(index) ? L"Admin" : L""));
    if (auto* portrait = dynamic_cast<ui::CTalvorPictureBox*>(panel->children.GetAt(1)); portrait && picture)
        portrait->SetImage(picture.get());
    if (auto* name = dynamic_cast<ui::CTalvorText*>(panel->children.GetAt(2))) name->SetText(plat::text::fromUtf8(member));
}

// Removes the member from all three parallel lists, so later rows move up by one in each. The row
// goes before its portrait because it shows that image through a bare pointer.
void CMemberListDlg::RemoveRow(int row) {
    if (row < 0 || row >= static_cast<int>(members_.size())) return;
    list_->DeleteItem(row);
    members_.erase(members_.begin() + row);
    portraits_.erase(portraits_.begin() + row);
    list_->invalidate();
}

// An operator who clicks another member gets kick, blacklist, a separator, private chat, add
// friend if chatting with that user is not yet allowed, and profile. Without operator rights the
// first two and the separator are absent, and one's own row offers only the profile. A row out of
// range gives no entries.
std::vector<CMemberListDlg::MenuEntry> CMemberListDlg::MemberMenu(int row) const {
    std::vector<MenuEntry> entries;
    if (row < 0 || row >= static_cast<int>(members_.size())) return entries;
    const std::string& member = members_[row];
    const bool myself = IsMyself(member);
    if (!myself && IAmOperator()) {
        entries.push_back({kKick, L"踢出", false});
        entries.push_back({kBlackList, L"加入黑名单", true});
    }
    if (!myself) {
        entries.push_back({kPrivateChat, L"私聊", false});
        const std::string jid = plat::text::toUtf8(UserNameToJid(plat::text::fromUtf8(member), GetCurrentServer()));
        if (!IsUserChatAllowed(jid)) entries.push_back({kAddFriend, L"加为好友", false});
    }
    entries.push_back({kProfile, L"查看资料", false});
    return entries;
}

void CMemberListDlg::OnMemberCommand(int row, int id) {
    if (row < 0 || row >= static_cast<int>(members_.size())) return;
    // A copy, because a reference into members_ would not survive a change to the list such as
    // RemoveRow below.
    const std::string member = members_[row];
    const bool myself = IsMyself(member);
    const std::string jid = plat::text::toUtf8(UserNameToJid(plat::text::fromUtf8(member), GetCurrentServer()));
    switch (id) {
        case kKick:
            // Checked again although the menu already hides the entry, so the command is refused
            // if operator rights were lost while the menu was open.
            if (myself || !IAmOperator()) break;
            KickFromRoom(room_, member);
            RemoveRow(row);
            break;
        case kBlackList: {
            if (myself || !IAmOperator()) break;
            const std::wstring text = L"请确认是否将用户" + plat::text::fromUtf8(member) + L"加入黑名单?";
            // Any answer but OK leaves both the room and the row as they were. Kicking, by
            // contrast, asks nothing.
            if (ShowGeneralMessageBox(this, L"提示", text, plat::MB_OKCANCEL) != plat::IDOK) break;
            AddToBlackList(room_, member);
            RemoveRow(row);
            break;
        }
        case kPrivateChat:
            if (!myself)
                if (PurpleAccount* account = GetCurrentAccount()) OpenImWithUser(jid, account);
            break;
        case kAddFriend:
            if (!myself && RoomMembersConversation(room_)) RequestAddBuddy(nullptr, member, nullptr, nullptr);
            break;
        case kProfile:
            if (myself) {
                // Both profile functions are optional: when one was not set, the command does
                // nothing.
                if (showMyProfile) showMyProfile(plat::text::fromUtf8(member));
            } else if (showContactInfo) {
                showContactInfo(plat::text::fromUtf8(member));
            }
            break;
        default: break;
    }
}

// A double click on one's own row opens the profile, since a private chat with oneself is ignored
// by OnMemberCommand.
void CMemberListDlg::OnMemberDoubleClicked(int row) {
    if (row < 0 || row >= static_cast<int>(members_.size())) return;
    if (IsMyself(members_[row])) {
        if (showMyProfile) showMyProfile(plat::text::fromUtf8(members_[row]));
        return;
    }
    OnMemberCommand(row, kPrivateChat);
}

// The signal covers every buddy, not just this room's members, so each row's id is compared with
// the buddy's. Both sides are normalised first, so that two spellings of one id match.
void CMemberListDlg::OnBuddyIconChanged(const std::string& buddyUtf8) {
    PurpleAccount* account = GetCurrentAccount();
    if (!list_ || account == nullptr) return;
    const std::string buddy = purple_normalize(account, buddyUtf8.c_str());
    for (int i = 0; i < static_cast<int>(members_.size()); ++i) {
        const std::string jid = plat::text::toUtf8(UserNameToJid(plat::text::fromUtf8(members_[i]), GetCurrentServer()));
        if (purple_normalize(account, jid.c_str()) != buddy) continue;
        std::shared_ptr<plat::Image> picture = IsMyself(members_[i]) ? LoadAccountPortrait() : LoadBuddyPortrait(jid);
        ui::CTalvorControlBase* panel = list_->GetItem(i);
        auto* portrait = panel ? dynamic_cast<ui::CTalvorPictureBox*>(panel->children.GetAt(1)) : nullptr;
        // When no picture could be loaded, the row keeps the portrait it has.
        if (!portrait || !picture) continue;
        portraits_[i] = picture;
        // The picture box gets a bare pointer; the entry in portraits_ owns the image and must
        // last as long as the row shows it.
        portrait->SetImage(picture.get());
        list_->invalidate();
    }
}

void CMemberListDlg::OnRefreshClicked(ui::CEventObject*, ui::CTalvorArgs&) { Refresh(); }

void CMemberListDlg::OnListDoubleClicked(ui::CEventObject*, ui::CTalvorArgs&) { OnMemberDoubleClicked(list_->curSel()); }

void CMemberListDlg::OnListRightClicked(ui::CEventObject*, ui::CTalvorArgs&) {
    // Relies on rightClickSelect, which MakeMemberList switches on, to make the clicked row the
    // current one. With no valid row MemberMenu returns nothing and no menu opens.
    const int row = list_->curSel();
    const std::vector<MenuEntry> entries = MemberMenu(row);
    if (entries.empty()) return;
    ::menu::CTalvorMenu menu;
    menu.Create(this);
    for (const MenuEntry& e : entries) {
        menu.AppendItem(nullptr, e.id, e.text);
        if (e.separatorAfter) menu.AppendItem(nullptr, 0, L"", true);
    }
    const plat::Point at = plat::Window::cursorPos();
    const int chosen = menu.TrackPopupMenu(at.x, at.y);
    // Separators carry id 0, and only a positive result is run as a command.
    if (chosen > 0) OnMemberCommand(row, chosen);
}

// Keeps the object in the map with its window hidden. ShowRoomMemberList discards it at the next
// showing for that room.
void CMemberListDlg::onCancel() { show(plat::ShowCommand::Hide); }

// Only a visible window is reused, and it keeps its title and parent. One that is hidden or gone
// is erased first, so the new dialog starts with a fresh member request.
CMemberListDlg* ShowRoomMemberList(const std::string& roomUtf8, const std::wstring& title, plat::Window* parent) {
    auto& lists = RoomMemberLists();
    auto it = lists.find(roomUtf8);
    if (it != lists.end() && it->second->exists() && it->second->isVisible()) {
        it->second->bringToFront();
        return it->second.get();
    }
    if (it != lists.end()) lists.erase(it);
    auto dialog = std::make_unique<CMemberListDlg>(roomUtf8, title, parent);
    // If the main window is not of this type, both functions stay unset and the profile commands
    // do nothing.
    if (auto* main = dynamic_cast<CQirvoIMClientDlg*>(MainWindowServices())) {
        dialog->showMyProfile = [main](const std::wstring& user) { main->ShowMyProfile(user); };
        dialog->showContactInfo = [main](const std::wstring& user) { main->ShowContactInfo(user); };
    }
    // On failure the local pointer destroys the dialog and the map gets no entry for the room.
    if (!dialog->Create()) return nullptr;
    dialog->show();
    dialog->bringToFront();
    CMemberListDlg* raw = dialog.get();
    lists[roomUtf8] = std::move(dialog);
    return raw;
}

// Finds a hidden window as well, since only its existence is tested and not whether it can be
// seen.
CMemberListDlg* FindRoomMemberList(const std::string& roomUtf8) {
    auto& lists = RoomMemberLists();
    auto it = lists.find(roomUtf8);
    return it != lists.end() && it->second->exists() ? it->second.get() : nullptr;
}

// Destroys the dialogs themselves, hidden ones included. A member reply that arrives afterwards
// finds its weak pointer expired and is dropped.
void CloseAllRoomMemberLists() { RoomMemberLists().clear(); }
