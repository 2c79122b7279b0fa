/*
 * Requests the server's rooms for one of three view modes, shows them as rows and joins the
 * selected one. SetMode empties the list and starts a request; rooms then arrive through AddRoom,
 * which drops those the mode excludes. A row holds only a pointer to a room of request_, so rows
 * and request must change together. Sorting reorders the request's own room list and rebuilds the
 * rows from it. The room name alone tells a circle chat from a chat room, and so decides the texts
 * of a row and the way of joining.
 */
#include "live/room_list_dlg.h"

#include <purple.h>

#include "button_ex.h"
#include "core/user_ids.h"
#include "live/browser_pages.h"
#include "purple/account_services.h"
#include "purple/conversation_services.h"
#include "purple/room_services.h"
#include "purple/talvor_account.h"
#include "skin_images.h"
#include "text/text.h"
#include "ui/dialog_parts.h"
#include "ui/message_box.h"
#include "ui/scroll_panel.h"

namespace {

struct RoomListColumn {
    const wchar_t* heading;
    int width;
};

// Columns and title of each view mode.
struct RoomListModeLayout {
    RoomListColumn columns[3];
    int columnCount;
    const wchar_t* title;
};

// Indexed by mode_, so the entries must stay in the order of Mode: kAll, kCircles, kChatRooms. A
// {nullptr, 0} slot lies beyond columnCount and is not inserted.
constexpr RoomListModeLayout kRoomListModes[3] = {
    {{{L"名称", 200}, {L"创建者", 100}, {L"描述", 300}}, 3, L"聊天室列表"},
    {{{L"圈子名称", 200}, {L"创建者", 100}, {nullptr, 0}}, 2, L"圈子列表"},
    {{{L"聊天室名称", 200}, {L"创建者", 100}, {nullptr, 0}}, 2, L"聊天室列表"},
};

// Turns a missing room or name into "", because callers build a std::string from the result and
// that must not get a null pointer.
const char* roomNameOf(PurpleRoomlistRoom* room) {
    const char* name = room ? purple_roomlist_room_get_name(room) : nullptr;
    return name ? name : "";
}

// Sort keys of the two sortable columns: the circle name and the owner's
// id of a circle chat, empty for a chat room.
std::string roomListSortKey(PurpleRoomlistRoom* room, int column) {
    const std::string name = roomNameOf(room);
    // Comparing these UTF-8 bytes orders names by code point, not by the rules of a language.
    return plat::text::toUtf8(column == 0 ? GetCircleChatCircleName(name) : GetCircleChatOwnerJid(name));
}

int compareRoomsAscending0(gconstpointer a, gconstpointer b) {
    auto* x = static_cast<PurpleRoomlistRoom*>(const_cast<gpointer>(a));
    auto* y = static_cast<PurpleRoomlistRoom*>(const_cast<gpointer>(b));
    return roomListSortKey(x, 0).compare(roomListSortKey(y, 0));
}
// Swapping the arguments, rather than reversing a sorted list, keeps rooms with equal keys in
// their order here too.
int compareRoomsDescending0(gconstpointer a, gconstpointer b) { return compareRoomsAscending0(b, a); }
int compareRoomsAscending1(gconstpointer a, gconstpointer b) {
    auto* x = static_cast<PurpleRoomlistRoom*>(const_cast<gpointer>(a));
    auto* y = static_cast<PurpleRoomlistRoom*>(const_cast<gpointer>(b));
    return roomListSortKey(x, 1).compare(roomListSortKey(y, 1));
}
int compareRoomsDescending1(gconstpointer a, gconstpointer b) { return compareRoomsAscending1(b, a); }

// The conversation name of a listed room: the record names the room on
// the conference server, the chat conversation carries the full id.
std::string roomConversationName(const std::string& name) {
    if (name.find('@') != std::string::npos) return name;
    const std::wstring server = GetConferenceServer();
    return server.empty() ? name : name + "@" + plat::text::toUtf8(server);
}

}  // namespace

RoomListRowTexts RoomListRow(const std::string& roomNameUtf8) {
    RoomListRowTexts row;
    if (IsCircleChatName(roomNameUtf8)) {
        row.circle = true;
        row.name = GetCircleChatCircleName(roomNameUtf8);
        row.owner = JidToUserNameW(GetCircleChatOwnerJid(roomNameUtf8));
        row.kind = L"圈子";
    } else {
        // owner stays empty here, which leaves column 1 blank for a chat room.
        row.name = plat::text::fromUtf8(roomNameUtf8);
        row.kind = L"聊天室";
    }
    return row;
}

CRoomListDlg::CRoomListDlg()
    : ui::CTalvorDialogSingleton<CRoomListDlg>(imui::RegisteredDialog(kTemplateId, {{400, 240}, L"聊天室列表", 0}),
                                               nullptr) {}

CRoomListDlg::~CRoomListDlg() {
    // The chat library must not deliver rooms to a dialog that is gone.
    ReleaseRoomList(&request_);
    // Called in this destructor's body, while list and the other members are still alive and
    // virtual calls still reach this class.
    destroy();
}

void CRoomListDlg::OnCreateControls() {
    joinButton = imui::ImButton(L"btnJoin", 4 | 8, 100, 5, 68, 24, L"加入");
    closeButton = imui::ImButton(L"btnOK", 4 | 8, 16, 5, 68, 24, L"关闭");
    searchButton = imui::ImButton(L"btnSearch", 1 | 8, 14, 5, 68, 24, L"查找");
    createButton = imui::ImButton(L"btnCreate", 1 | 8, 88, 5, 68, 24, L"创建");
    searchButton->SetVisible(false);
    createButton->SetVisible(false);
    createButton->SetEnabled(CTalvorAccount::Instance().IsMasterhand());
    joinButton->SetEnabled(false);
    for (ui::CTalvorButtonEx* b : {joinButton, closeButton, searchButton, createButton}) AddControl(b);
    panel = new ui::CTalvorScrollPanel();
    panel->GetStyle()->name = L"panelBuddy";
    panel->barImage = ui::CloneSkinImage(L"ScrollBar");
    panel->SetAnchor(1 | 2 | 4 | 8, 1, 25, 1, 33);
    AddControl(panel);
}

bool CRoomListDlg::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    list.create(*this, IDC_ROOM_LIST, plat::Rect::fromSize(1, 25, 300, 200),
                plat::LVS_REPORT | plat::LVS_SINGLESEL | plat::LVS_SHOWSELALWAYS);
    list.GetStyle()->name = L"roomlist";
    list.setExtendedStyle(plat::LVS_EX_FULLROWSELECT);
    list.SelectionChanged.connect(this, &CRoomListDlg::OnSelectionChanged);
    // panel and the buttons are null until OnCreateControls has run, so that must have happened
    // before this point.
    panel->AttachWindow(&list);
    for (ui::CTalvorButtonEx* b : {joinButton, closeButton}) b->clickSignal.connect(this, &CRoomListDlg::OnButtonClicked);
    return true;
}

plat::LResult CRoomListDlg::handleMessage(plat::Message& m) {
    // The request goes with the window: the object itself is freed later,
    // maybe after the chat core has ended.
    if (m.id == plat::WM_DESTROY) ReleaseRoomList(&request_);
    if (m.id == plat::WM_NOTIFY && m.lparam) {
        const auto& header = *reinterpret_cast<const plat::NotifyHeader*>(m.lparam);
        // The sender is checked first because the column click reads the header as the larger
        // NotifyListView. Other codes are offered to the list, and what it declines goes on to the
        // base class.
        if (header.from == list.handle()) {
            if (header.code == plat::LVN_COLUMNCLICK) {
                SortByColumn(reinterpret_cast<const plat::NotifyListView&>(header).iSubItem);
                return 0;
            }
            if (list.OnReflectedNotify(header)) return 0;
        }
    }
    return ui::CTalvorDialogSingleton<CRoomListDlg>::handleMessage(m);
}

void CRoomListDlg::SetMode(int mode) {
    // Keeps the mode a valid index of kRoomListModes: -1 becomes 0 and 7 becomes 2. It is set
    // before the fetch because AddRoom filters by it.
    mode_ = mode < 0 ? kAll : (mode > kChatRooms ? kChatRooms : mode);
    const RoomListModeLayout& layout = kRoomListModes[mode_];
    if (list.exists()) {
        while (list.columnCount() > 0) list.deleteColumn(0);
        for (int c = 0; c < layout.columnCount; ++c)
            list.insertColumn(c, layout.columns[c].heading, layout.columns[c].width, plat::LVCFMT_LEFT);
        // The rows go before ReleaseRoomList below, so that SelectedRoom cannot return a room of
        // the released request.
        list.deleteAllItems();
    }
    title = layout.title;
    if (exists()) {
        setCaption(title);
        invalidate();
    }
    ReleaseRoomList(&request_);
    // The list window must exist by the time rooms arrive, since AddRoom drops any room delivered
    // without it.
    FetchRoomList(GetCurrentAccount(), this, &request_);
    UpdateJoinButton();
}

void CRoomListDlg::AddRoom(PurpleRoomlistRoom* room) {
    if (!list.exists() || room == nullptr) return;
    const RoomListRowTexts row = RoomListRow(roomNameOf(room));
    // kAll matches neither test, so both kinds pass.
    if ((mode_ == kCircles && !row.circle) || (mode_ == kChatRooms && row.circle)) return;
    const int index = list.insertItem(0, row.name);
    list.setItemText(index, 1, row.owner);
    if (mode_ == kAll) list.setItemText(index, 2, row.kind);
    // The row keeps the bare pointer without owning the room; SelectedRoom casts it back, so it
    // still finds the room after later insertions move the row down.
    list.setItemData(index, reinterpret_cast<std::uintptr_t>(room));
}

void CRoomListDlg::SortByColumn(int column) {
    if (column != 0 && column != 1) return;
    bool& ascending = sortAscending_[column];
    ascending = !ascending;
    if (request_ == nullptr) return;
    GCompareFunc compare = column == 0 ? (ascending ? compareRoomsAscending0 : compareRoomsDescending0)
                                       : (ascending ? compareRoomsAscending1 : compareRoomsDescending1);
    // g_list_sort is stable: chat rooms (no circle part) keep their order.
    request_->rooms = g_list_sort(request_->rooms, compare);
    list.deleteAllItems();
    for (GList* r = request_->rooms; r != nullptr; r = r->next) AddRoom(static_cast<PurpleRoomlistRoom*>(r->data));
    // Deleting the rows dropped the selection, so the button has to follow.
    UpdateJoinButton();
}

PurpleRoomlistRoom* CRoomListDlg::SelectedRoom() const {
    const int row = list.exists() ? list.nextSelected(-1) : -1;
    return row < 0 ? nullptr : reinterpret_cast<PurpleRoomlistRoom*>(list.itemData(row));
}

void CRoomListDlg::OnJoin() {
    PurpleRoomlistRoom* room = SelectedRoom();
    if (room == nullptr) {
        if (mode_ == kChatRooms) ShowGeneralMessageBox(this, L"聊天", L"请先选择聊天室", plat::MB_OK);
        else ShowGeneralMessageBox(this, L"圈子", L"请先选择圈子", plat::MB_OK);
        return;
    }
    const std::string name = roomNameOf(room);
    // A listed name may lack the server part, so the lookup uses the full conversation name, while
    // the message shows the name as listed.
    if (IsRoomJoined(GetCurrentAccount(), roomConversationName(name))) {
        ShowGeneralMessageBox(this, L"聊天室",
                              L"您已经是聊天室“" + plat::text::fromUtf8(name) + L"”的成员，不能重复加入！", plat::MB_OK);
        return;
    }
    if (request_ != nullptr) JoinRoom(room);
}

void CRoomListDlg::JoinRoom(PurpleRoomlistRoom* room) {
    const std::string name = roomNameOf(room);
    const RoomDialogActions& actions = GetRoomDialogActions();
    if (IsCircleChatName(name)) {
        // The actions are optional: when one is not set, joining does nothing. A circle chat ends
        // here and opens no live room.
        if (actions.requestJoinCircle) actions.requestJoinCircle(GetCircleChatOwnerJid(name), GetCircleChatCircleName(name));
        return;
    }
    const std::wstring user = JidToUserNameW(plat::text::fromUtf8(GetCurrentAccountName()));
    if (actions.createLiveRoom) actions.createLiveRoom(plat::text::fromUtf8(name), user, L"1", L"100", L"");
}

void CRoomListDlg::OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs&) {
    // Both buttons share this handler and are told apart by sender. Closing goes through onOK,
    // which hides the window, so the rows and their request stay.
    if (sender == joinButton) OnJoin();
    else if (sender == closeButton) onOK();
}

void CRoomListDlg::OnSelectionChanged(ui::CEventObject*, ui::CTalvorArgs&) { UpdateJoinButton(); }

void CRoomListDlg::UpdateJoinButton() {
    // The button is null until OnCreateControls has run, and SetMode may be called before that.
    if (!joinButton) return;
    const bool selected = list.exists() && list.nextSelected(-1) >= 0;
    joinButton->SetEnabled(selected);
    joinButton->Invalidate(&joinButton->rect, false);
}
