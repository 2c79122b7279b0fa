/*
 * Shows the black list of a chat room as rows of portrait and name, with a button to refresh it
 * and a row menu to remove an entry or show its details. RequestList asks for the ids and the
 * reply goes to FillList, which rebuilds the rows. The list box and jids_ run in parallel: row i
 * belongs to jids_[i], and the item carries a pointer to that string. Code that adds or deletes a
 * row therefore has to change both.
 */
#include "live/black_list.h"

#include <purple.h>

#include "app/portraits.h"
#include "button_ex.h"
#include "core/user_ids.h"
#include "list_box.h"
#include "menu/menu.h"
#include "panel.h"
#include "picture_box.h"
#include "purple/account_services.h"
#include "purple/room_moderation.h"
#include "skin_images.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/dialog_parts.h"
#include "ui/scroll_panel.h"

namespace {

// Colours of the black list (0x00BBGGRR), in the client's dark theme: the
// rows on the template's navy, the selection a lighter blue, light names.
constexpr plat::Color kBlackListRowGround = 0x422814;      // RGB 20, 40, 66
constexpr plat::Color kBlackListSelectedRow = 0x7A4C2C;    // RGB 44, 76, 122
constexpr plat::Color kBlackListFrame = 0x784A2E;          // RGB 46, 74, 120
constexpr plat::Color kBlackListTemplateGround = 0x422814;
constexpr plat::Color kBlackListNameText = 0xF5E4DC;       // RGB 220, 228, 245

// libpurple calls a plain function; `data` is the dialog given when the signal was connected.
void blackListIconChanged(PurpleBuddy* buddy, gpointer data) {
    static_cast<CBlackListDlg*>(data)->OnBuddyIconChanged(buddy);
}

}  // namespace

// Without a room the name is empty.
CBlackListDlg::CBlackListDlg(PurpleConversation* room)
    : ui::CTalvorDialog(imui::RegisteredDialog(kTemplateId, {{134, 307}, L"黑名单列表", 0}), nullptr),
      roomName_(room ? purple_conversation_get_name(room) : "") {
    minTrackWidth = 200;
    minTrackHeight = 460;
}

CBlackListDlg::~CBlackListDlg() {
    // The signal was connected with the dialog as its handle, so this one call removes it and no
    // icon change can reach a dialog that is being taken down. The rows go next, while the list
    // box can still exist.
    purple_signals_disconnect_by_handle(this);
    DeleteAllRows();
    destroy();
}

bool CBlackListDlg::Create() {
    parentWindow = nullptr;  // on the desktop
    if (!ui::CTalvorDialog::Create()) return false;
    bringToFront();
    show();
    return true;
}

void CBlackListDlg::OnCreateControls() {
    auto* outer = new ui::CTalvorPanel();
    outer->GetStyle()->name = L"UI_Init_Control::pPanel";
    outer->SetAnchor(1 | 2 | 4 | 8, 2, 26, 2, 33);
    AddControl(outer);
    auto* scroll = new ui::CTalvorScrollPanel();
    scroll->barImage = ui::CloneSkinImage(L"ScrollBar");
    scroll->SetAnchor(1 | 2 | 4 | 8, 1, 1, 1, 1);
    scroll->fill = 1;
    scroll->fillColor = kBlackListRowGround;
    outer->AddControl(scroll);

    listBox = new ui::CTalvorListBox();
    listBox->GetStyle()->name = L"listboxBuddy";
    listBox->SetAnchor(1 | 2 | 4 | 8, 0, 0, 0, 0);
    listBox->bgColor = kBlackListRowGround;
    listBox->selBgColor = kBlackListSelectedRow;
    listBox->textColor = listBox->selTextColor = kBlackListNameText;
    listBox->border = 1;
    listBox->borderColor = kBlackListFrame;
    listBox->itemHeight = 28;
    listBox->drawMode = 2;
    listBox->rightClickSelect = 1;
    // The pattern for the rows. AddRow and OnBuddyIconChanged look up "Member::Portrait" and
    // "Member::Name" in a row by these names, so a renamed control would silently stay unfilled.
    listBox->itemTemplate = std::make_unique<ui::CTalvorPanel>();
    listBox->itemTemplate->GetStyle()->name = L"ListBoxTemplate";
    listBox->itemTemplate->SetAnchor(1 | 2 | 4 | 8, 0, 0, 0, 0);
    listBox->itemTemplate->fill = 1;
    listBox->itemTemplate->fillColor = kBlackListTemplateGround;
    auto* portrait = new ui::CTalvorPictureBox();
    portrait->GetStyle()->name = L"Member::Portrait";
    portrait->SetAnchor(1 | 2, 14, 4, 20, 20);
    portrait->stretch = 1;
    listBox->itemTemplate->AddControl(portrait);
    listBox->itemTemplate->AddControl(imui::ImLabel(L"Member::Name", 1 | 2, 40, 8, 200, 18, L"", kBlackListNameText));
    listBox->itemRightClickedSignal.connect(this, &CBlackListDlg::OnRowRightClicked);
    scroll->AddControl(listBox);
    scroll->attachedControl = listBox;

    bottomPanel = new ui::CTalvorPanel();
    bottomPanel->GetStyle()->name = L"UI_Init_Control::m_pPanelBottom";
    bottomPanel->SetAnchor(1 | 4 | 8, 2, 0, 2, 33);
    AddControl(bottomPanel);
    refreshButton = imui::ImButton(L"UI_Init_Control::pBtnRefresh", 4 | 8, 5, 4, 69, 24, L"刷新");
    bottomPanel->AddControl(refreshButton);
    addBarButton = imui::ImButton(L"UI_Init_Control::m_pChkAddBar", 1 | 8, 5, 4, 30, 24, L"添加");
    addBarButton->SetImages(L"ButtonNormal", L"FontBarHover", L"FontBarDown", L"");
    addBarButton->GetStyle()->tooltip = L"添加黑名单";
    addBarButton->SetVisible(false);
    bottomPanel->AddControl(addBarButton);
}

// Must run after OnCreateControls, because it connects refreshButton and RequestList disables that
// button.
bool CBlackListDlg::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    purple_signal_connect(purple_blist_get_handle(), "buddy-icon-changed", this, PURPLE_CALLBACK(blackListIconChanged),
                          this);
    title = L"黑名单列表";
    setCaption(title);
    refreshButton->clickSignal.connect(this, &CBlackListDlg::OnRefreshClicked);
    RequestList();
    return true;
}

void CBlackListDlg::OnRefreshClicked(ui::CEventObject*, ui::CTalvorArgs&) { RequestList(); }

void CBlackListDlg::RequestList() {
    // Disabled while a request is under way, so that clicks cannot start a second one; FillList
    // enables it again.
    refreshButton->SetEnabled(false);
    refreshButton->Invalidate(&refreshButton->rect, false);
    // The reply may come after the dialog is gone. The callback holds a weak pointer to a member
    // of the dialog and its own copy of the window handle, so it can test both before it touches
    // `this`.
    std::weak_ptr<int> alive = alive_;
    const plat::Handle window = handle();
    RequestBlackList(roomName_, [this, alive, window](const std::vector<std::string>& ids) {
        // A dialog that went, or whose window went, hears nothing.
        if (alive.expired() || window == 0 || !plat::isWindow(window)) return;
        FillList(ids);
    });
}

// Replaces the whole list instead of comparing it with the old one; an empty reply leaves no rows.
// Ids are taken as they come, since the check for duplicates is in AddMember.
void CBlackListDlg::FillList(const std::vector<std::string>& jidsUtf8) {
    DeleteAllRows();
    for (const std::string& jid : jidsUtf8) AddRow(jid);
    refreshButton->SetEnabled(true);
    invalidate();
}

// The user's own portrait comes from the account, the others from the buddy list's side, so both
// AddRow and OnBuddyIconChanged ask here.
std::shared_ptr<plat::Image> CBlackListDlg::PortraitOf(const std::string& jidUtf8) const {
    return IsMyself(jidUtf8) ? LoadAccountPortrait() : LoadBuddyPortrait(jidUtf8);
}

void CBlackListDlg::AddRow(const std::string& jidUtf8) {
    if (listBox == nullptr) return;
    const std::wstring userName = plat::text::fromUtf8(JidToUserName(jidUtf8));
    // Each id has its own heap string, so its address stays the same when the vector grows or
    // loses an element. The list item stores that address as its data.
    jids_.push_back(std::make_unique<std::string>(jidUtf8));
    const int index = listBox->AddItem(userName, reinterpret_cast<std::uintptr_t>(jids_.back().get()));
    ui::CTalvorControlBase* row = listBox->GetItem(index);
    if (row == nullptr) return;
    if (auto* picture = dynamic_cast<ui::CTalvorPictureBox*>(row->children.FindByName(L"Member::Portrait")))
        if (std::shared_ptr<plat::Image> portrait = PortraitOf(jidUtf8)) picture->SetImage(portrait.get());
    if (auto* name = dynamic_cast<ui::CTalvorText*>(row->children.FindByName(L"Member::Name"))) name->SetText(userName);
}

void CBlackListDlg::DeleteAllRows() {
    // The items go first, because their data points to the strings that the next line frees.
    if (listBox != nullptr && listBox->exists()) listBox->DeleteAllItems();
    jids_.clear();
}

std::vector<std::string> CBlackListDlg::RowJids() const {
    std::vector<std::string> ids;
    for (const auto& jid : jids_) ids.push_back(*jid);
    return ids;
}

// Returns 1 when a row was added, 0 when there is no list or the id is already in it. The
// comparison is exact and uses the full id: "ann" is looked up as "ann@" plus the current server.
// Just the display changes; no request is sent from here.
int CBlackListDlg::AddMember(const std::wstring& userName) {
    if (listBox == nullptr || !listBox->exists()) return 0;
    const std::string jid = plat::text::toUtf8(BuddyNameToJid(userName, GetCurrentServer()));
    for (const auto& row : jids_)
        if (*row == jid) return 0;
    AddRow(jid);
    invalidate();
    return 1;
}

void CBlackListDlg::RemoveRow(int index) {
    if (index < 0 || index >= static_cast<int>(jids_.size())) return;
    const std::string userName = JidToUserName(*jids_[index]);
    // A result of 0 leaves the row in place, so the display changes only after the removal was
    // accepted. The call takes the user part without the server.
    if (RemoveFromBlackList(roomName_, userName) == 0) return;
    // The item is deleted before the string its data points to, and both at the same index, which
    // keeps the later rows matched to their ids.
    listBox->DeleteItem(index);
    jids_.erase(jids_.begin() + index);
    invalidate();
}

void CBlackListDlg::ShowRowInfo(int index) {
    if (index < 0 || index >= static_cast<int>(jids_.size())) return;
    // The callback is optional; without one the menu entry does nothing.
    if (showContactInfo) showContactInfo(plat::text::fromUtf8(JidToUserName(*jids_[index])));
}

void CBlackListDlg::OnRowRightClicked(ui::CEventObject*, ui::CTalvorArgs&) { ShowRowMenu(); }

void CBlackListDlg::ShowRowMenu() {
    const int index = listBox ? listBox->curSel() : -1;
    // With no selection the index is -1 and no menu appears.
    if (index < 0 || index >= static_cast<int>(jids_.size()) || listBox->GetItem(index) == nullptr) return;
    ::menu::CTalvorMenu menu;
    menu.Create(this);
    menu.AppendItem(nullptr, kMenuRemove, L"从黑名单中删除");
    menu.AppendItem(nullptr, kMenuShowInfo, L"查看资料");
    const plat::Point at = plat::Window::cursorPos();
    // Returns the chosen command, which is handled right here; any other value, as when nothing
    // was picked, changes nothing.
    const int chosen = menu.TrackPopupMenu(at.x, at.y);
    if (chosen == kMenuRemove) RemoveRow(index);
    else if (chosen == kMenuShowInfo) ShowRowInfo(index);
}

// Updates the portrait of the first row whose id equals the buddy's name exactly; buddies not in
// the list are ignored. When no portrait can be loaded, the row keeps the picture it has.
void CBlackListDlg::OnBuddyIconChanged(PurpleBuddy* buddy) {
    if (buddy == nullptr || listBox == nullptr) return;
    const char* name = purple_buddy_get_name(buddy);
    if (name == nullptr) return;
    for (std::size_t i = 0; i < jids_.size(); ++i) {
        if (*jids_[i] != name) continue;
        ui::CTalvorControlBase* row = listBox->GetItem(static_cast<int>(i));
        auto* picture = row ? dynamic_cast<ui::CTalvorPictureBox*>(row->children.FindByName(L"Member::Portrait")) : nullptr;
        if (picture == nullptr) return;
        if (std::shared_ptr<plat::Image> portrait = PortraitOf(name)) {
            picture->SetImage(portrait.get());
            listBox->invalidate();
        }
        return;
    }
}

// The slot owns the dialog and the returned pointer is just a view of it, valid until the slot is
// reset. A visible dialog is brought to the front and reused; `room` matters only when a new one
// is made.
CBlackListDlg* ShowBlackListDialog(std::unique_ptr<CBlackListDlg>& slot, PurpleConversation* room) {
    if (slot && slot->exists() && slot->isVisible()) {
        slot->bringToFront();
        return slot.get();
    }
    // Destroys a closed or hidden dialog, with its signal connection and rows, before the new one
    // is constructed.
    slot.reset();
    slot = std::make_unique<CBlackListDlg>(room);
    if (!slot->Create()) {
        // Emptied on failure, so that the slot does not keep a dialog whose creation failed.
        slot.reset();
        return nullptr;
    }
    return slot.get();
}
