/*
 * Builds and runs the chat window of one circle on top of CChatWindowBase, which supplies the
 * output, input and split controls. OnCreateControls lays out the controls, and onInitDialog then
 * looks up the circle, requests its members and starts a watch on its node. Reports from that
 * watch lead back to RefreshMemberList, which rebuilds rows_ and the visible list together, so a
 * row index means the same member in both. Menu and double-click handlers rely on that shared
 * index. Sent text is not written locally but arrives later through WriteMessage.
 */
#include "circle/circle_chat.h"

#include <purple.h>

#include "app/async_dialogs.h"
#include "app/portraits.h"
#include "button_ex.h"
#include "circle/member_list.h"
#include "core/app_options.h"
#include "core/emotion_catalog.h"
#include "core/emotion_pictures.h"
#include "core/foundation.h"
#include "core/stock_db.h"
#include "core/stored_message.h"
#include "core/text_ranges.h"
#include "core/user_ids.h"
#include "list_box.h"
#include "menu/menu.h"
#include "panel.h"
#include "picture_box.h"
#include "purple/account_services.h"
#include "purple/buddy_services.h"
#include "purple/conversation_services.h"
#include "purple/talvor_account.h"
#include "push_buttons.h"
#include "skin_images.h"
#include "system/system.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/capture_window.h"
#include "ui/chat_compose.h"
#include "ui/desktop.h"
#include "ui/dialog_parts.h"
#include "ui/dialogs.h"
#include "ui/input.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "ui/scroll_panel.h"
#include "ui/split_panel.h"
#include "ui/web_browser.h"

namespace {

// The chat window's colours: the dark title band and the blue-grey tool
// rows of the one-to-one chat.
constexpr plat::Color kCircleInfoGround = plat::rgb(0, 23, 61);
constexpr plat::Color kCircleToolRow = plat::rgb(175, 190, 221);
constexpr plat::Color kCircleFrameLine = plat::rgb(106, 128, 167);
constexpr plat::Color kCircleHeadingText = plat::rgb(2, 25, 65);
constexpr plat::Color kCircleMemberGround = plat::rgb(22, 30, 44);
constexpr plat::Color kCircleMemberText = plat::rgb(220, 228, 242);
constexpr plat::Color kCircleMemberSelection = plat::rgb(44, 66, 104);
// Serves both as the member panel's width and as the right margin of the chat area, so the two
// meet without a gap. ToggleMemberPanel switches that margin between this value and 0.
constexpr int kCircleMemberPanelWidth = 150;
constexpr int kCircleAdvertiseId = 1090;
constexpr int kCircleAdvertiseWidth = 280;
constexpr int kCircleAdvertiseHeight = 55;

// The user part of a member's id as the list shows it.
std::wstring CircleChatMemberUser(const std::string& memberUtf8) {
    return plat::text::fromUtf8(JidToUserName(memberUtf8));
}

}  // namespace

// The conversation may be null: the methods that use it for an account check it first, and without
// a circle onInitDialog closes the window. The minimum track size is smaller than the 560 x 440
// template, so the user can shrink the window to 454 x 339.
CCircleChatDlg::CCircleChatDlg(PurpleConversation* conversation, bool focusOwed, const CEmotionCatalog* catalog)
    : CChatWindowBase(imui::RegisteredDialog(kTemplateId, {{560, 440}, L"圈子", 0x00030000}), catalog),
      conversation_(conversation), focusOwed_(focusOwed) {
    minTrackWidth = 454;
    minTrackHeight = 339;
}

CCircleChatDlg::~CCircleChatDlg() {
    // The watch goes first, because its callbacks hold this window's raw pointer. The
    // advertisement page and the picker are windows of their own and are released before destroy()
    // takes down the dialog that hosts them.
    watch_.reset();
    advertise_.reset();
    if (picker_) picker_->destroy();
    picker_.reset();
    destroy();
}

bool CCircleChatDlg::Create() { return ui::CTalvorDialog::Create(); }

// ---- Controls ---------------------------------------------------------------------------

void CCircleChatDlg::OnCreateControls() {
    BuildInfoBar();
    // Everything under the title band: the chat area, and the member panel
    // standing on its right.
    auto* body = new ui::CTalvorPanel();
    body->GetStyle()->name = L"splitPanel";
    // The first argument is a set of edge bits: 1 left, 2 top, 4 right, 8 bottom. With opposite
    // edges set, the matching numbers are margins; with one edge of a pair, they are an offset and
    // a size. Here the body keeps 1 from the left, right and bottom edges and starts 85 below the
    // top.
    body->SetAnchor(1 | 2 | 4 | 8, 1, 85, 1, 1);
    chatArea_ = new ui::CTalvorPanel();
    chatArea_->GetStyle()->name = L"panelChatArea";
    chatArea_->SetAnchor(1 | 2 | 4 | 8, 0, 1, kCircleMemberPanelWidth, 1);
    body->AddControl(chatArea_);
    BuildChatArea(chatArea_);
    BuildMemberPanel(body);
    AddControl(body);
}

void CCircleChatDlg::BuildInfoBar() {
    auto* info = new ui::CTalvorPanel();
    info->GetStyle()->name = L"panelInfo";
    info->SetAnchor(1 | 2 | 4, 0, 26, 0, 60);
    info->fill = 1;
    info->fillColor = kCircleInfoGround;
    // Kept because AdvertisementRect places the web page by this panel's laid-out rectangle.
    infoBar_ = info;
    ownPortrait_ = new ui::CTalvorPictureBox();
    ownPortrait_->GetStyle()->name = L"Info::Portrait";
    ownPortrait_->SetAnchor(1 | 2, 10, 14, 32, 32);
    ownPortrait_->stretch = 1;
    ownPortrait_->border = 1;
    ownPortrait_->borderColor = plat::rgb(166, 174, 193);
    info->AddControl(ownPortrait_);
    ownName_ = new ui::CTalvorText();
    ownName_->GetStyle()->name = L"Info::Name";
    ownName_->SetAnchor(1 | 2, 50, 15, 150, 18);
    ownName_->textColor = plat::rgb(255, 255, 255);
    ownName_->textAlign = 1 | 2;
    plat::Font bold;
    bold.face = L"宋体";
    bold.height = 16;
    bold.weight = plat::FW_BOLD;
    ownName_->font = std::make_unique<plat::Font>(bold);
    info->AddControl(ownName_);
    AddControl(info);
}

void CCircleChatDlg::BuildChatArea(ui::CTalvorPanel* area) {
    // BuildChatSplit also prepares split_ and inputPanel_, which are used below, so it has to come
    // first. The pane it returns takes the tool row, the input and the buttons.
    ui::CTalvorPanel* sendPane = BuildChatSplit(L"splitPanel2", 80, 150);

    auto* toolRow = new ui::CTalvorPanel();
    toolRow->GetStyle()->name = L"panelInfo";
    toolRow->SetAnchor(1 | 2 | 4, 0, 0, 0, 27);
    toolRow->fill = 1;
    toolRow->fillColor = kCircleToolRow;
    sendPane->AddControl(toolRow);
    // The input starts right under the 27 high tool row and leaves 31 free at the bottom. The
    // buttons need 26 of that: 24 of height plus their bottom margin of 2.
    inputPanel_->SetAnchor(1 | 2 | 4 | 8, 0, 27, 0, 31);
    sendPane->AddControl(inputPanel_);
    // The right margin of 5 leaves a strip exactly as wide as the expander added below.
    split_->SetAnchor(1 | 2 | 4 | 8, 0, 1, 5, 1);
    split_->RecalcLayout();
    area->AddControl(split_);

    BuildChatToolRow(toolRow, {L"CCircleChatDlg::pBtnEmotion", L"CCircleChatDlg::m_pBtnStockEmotion",
                               L"CCircleChatDlg::pBtnInsertPicture", L"CCircleChatDlg::pBtnSendCap",
                               L"CircleChat::pBtnHistory"});
    btnSend_ = imui::ImButton(L"btnSend", 4 | 8, 10, 2, 69, 24, L"发送");
    btnSend_->GetStyle()->tooltip = L"CTRL+ENTER发送，ENTER换行";
    btnSend_->SetEnabled(false);
    // Offsets count from the right edge: the send button covers 10 to 79 and this one 85 to 154,
    // so it stands to the left of the send button with a gap of 6.
    btnClose_ = imui::ImButton(L"btnClose", 4 | 8, 85, 2, 69, 24, L"关闭");
    sendPane->AddControl(btnSend_);
    sendPane->AddControl(btnClose_);

    // The expander on the chat area's right edge shows or hides the members.
    expander_ = new ui::CTalvorButtonEx(0);
    // The close button has the same style name. OnOtherButtonClicked recognises the expander by
    // its pointer, so the name plays no part there.
    expander_->GetStyle()->name = L"btnClose";
    expander_->SetAnchor(4, 0, 0, 5, 185);
    expander_->SetImages(L"RightExpandButton", L"RightExpandButton", L"RightExpandButton", L"");
    area->AddControl(expander_);
}

void CCircleChatDlg::BuildMemberPanel(ui::CTalvorPanel* area) {
    memberPanel_ = new ui::CTalvorPanel();
    memberPanel_->GetStyle()->name = L"splitPanel";
    memberPanel_->SetAnchor(2 | 4 | 8, 0, 0, kCircleMemberPanelWidth, 1);
    memberPanel_->border = 1;
    memberPanel_->borderColor = kCircleFrameLine;
    memberPanel_->fill = 1;
    memberPanel_->fillColor = kCircleMemberGround;
    auto* header = new ui::CTalvorPanel();
    header->GetStyle()->name = L"panelInfo";
    header->SetAnchor(1 | 2 | 4, 1, 1, 1, 23);
    header->fill = 1;
    header->fillColor = kCircleToolRow;
    // The plain text is only a start value; RefreshMemberList replaces it with the result of
    // MemberHeading.
    heading_ = imui::ImLabel(L"Info::Size", 1 | 2 | 4, 12, 3, 1, 18, L"圈子成员", kCircleHeadingText);
    header->AddControl(heading_);
    memberPanel_->AddControl(header);

    constexpr imcircle::MemberRowLook kLook{22, 2, 2, 18, 2, kCircleMemberGround, kCircleMemberSelection, kCircleMemberText};
    ui::CTalvorScrollPanel* scroll = imcircle::MakeMemberList(kLook, 1, 24, 1, 1, memberList_);
    scroll->GetStyle()->name = L"panelInfo";
    // Adds a fourth child to the row template, after the role picture, the portrait and the name.
    // AddMemberRow fetches these children by index 0 to 3, so the order in the template must not
    // change. The label is hidden and merely carries the presence text of the row.
    auto* online = imui::ImLabel(L"Member::Online", 1 | 2, 0, 0, 1, 1, L"", kCircleMemberText);
    online->SetVisible(false);
    memberList_->itemTemplate->AddControl(online);
    memberList_->itemDoubleClickedSignal.connect(this, &CCircleChatDlg::OnMemberListDoubleClicked);
    memberList_->itemRightClickedSignal.connect(this, &CCircleChatDlg::OnMemberListRightClicked);
    memberPanel_->AddControl(scroll);
    area->AddControl(memberPanel_);
}

bool CCircleChatDlg::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    InitChatParts();
    ConnectChatButton(expander_);
    // The page is created before the layout below; LayoutWindows then moves it to its place in the
    // laid-out title band.
    BuildAdvertisement();

    // The picture box receives a raw pointer, so ownPortraitImage_ must hold the image for as long
    // as it is shown.
    ownPortraitImage_ = LoadAccountPortrait();
    if (ownPortraitImage_) ownPortrait_->SetImage(ownPortraitImage_.get());
    if (PurpleAccount* account = conversation_ ? purple_conversation_get_account(conversation_) : nullptr)
        ownName_->SetText(CircleChatMemberUser(purple_account_get_username(account)));
    LayoutWindows();

    if (!FindCircleChatCircle(conversation_, circle_)) {
        // A chat that is no circle's has no window.
        plat::post(handle(), plat::WM_CLOSE);
        return true;
    }
    RequestCircleChatMembers(circle_);
    setCaption(L"圈子 " + circle_.name);
    // The callbacks capture a weak reference beside the raw pointer. Once the window object is
    // gone the reference has expired, and a late report returns without touching it.
    std::weak_ptr<int> alive = alive_;
    CircleChatWatch watch;
    watch.memberListReceived = [this, alive](int) {
        if (alive.expired()) return;
        // Must be set before the refresh, because the heading is computed from this flag as well
        // as from the rows.
        membersReceived_ = true;
        RefreshMemberList();
    };
    watch.presenceChanged = [this, alive](const std::string&, int) {
        if (!alive.expired()) RefreshMemberList();
    };
    watch.iconChanged = [this, alive](const std::string& member) {
        if (!alive.expired()) OnMemberIconChanged(member);
    };
    // A removed member (kicked, or gone from the circle) leaves the list at
    // once: no other report follows a removal.
    watch.memberRemoved = [this, alive](const std::string&) {
        if (!alive.expired()) RefreshMemberList();
    };
    watch_ = WatchCircleChatNode(circle_.node, std::move(watch));
    // Shows the members already known for the node without waiting for the requested list.
    RefreshMemberList();
    if (focusOwed_) {
        input_.setFocus();
        focusOwed_ = false;
    }
    return true;
}

// The controls are laid out first, since AdvertisementRect reads the new rectangle of the info
// band. The page is a window, not one of the laid-out children, and has to be moved separately.
void CCircleChatDlg::LayoutWindows() {
    const plat::Rect c = clientRect();
    const plat::Point origin{0, 0};
    children.OnHostSize(c.width(), c.height(), &origin);
    if (advertise_ && advertise_->exists()) advertise_->move(AdvertisementRect());
}

plat::Rect CCircleChatDlg::AdvertisementRect() const {
    // Without an info bar the same band is computed by hand: top 26 plus height 60 gives 86. With
    // a client width of 560 the page starts at x = 560 - 5 - 280 = 275 and y = 28, and ends at 555
    // and 83, inside the band.
    const plat::Rect band = infoBar_ ? infoBar_->rect : plat::Rect{0, 26, clientRect().width(), 86};
    return plat::Rect::fromSize(band.right - 5 - kCircleAdvertiseWidth, band.top + 2, kCircleAdvertiseWidth,
                                kCircleAdvertiseHeight);
}

void CCircleChatDlg::BuildAdvertisement() {
    // Only a web address of the deployment's options is navigated; any
    // other scheme would open local files or run script in the window.
    const std::wstring address = GetAppOption(L"AdvetiseURL");
    if (!IsHttpAddress(address)) return;
    auto page = std::make_unique<ui::CTalvorWebBrowser>();
    // advertise_ is set only after creation succeeded; on failure it stays null and the local
    // pointer frees the page. Users of advertise_ therefore have to allow for null.
    if (!page->Create(*this, kCircleAdvertiseId, AdvertisementRect())) return;
    page->Navigate(address);
    advertise_ = std::move(page);
}

// ---- Messages ---------------------------------------------------------------------------

void CCircleChatDlg::WriteMessage(const std::string& senderUtf8, const std::wstring& stored,
                                  const std::string& timeText) {
    // The output is trimmed before the new message is appended, so the message just written is not
    // part of what the trimming looks at.
    imui::TrimChatOutput(output_);
    const std::wstring header = CircleChatMemberUser(senderUtf8) + L" (" + plat::text::fromUtf8(timeText) + L")";
    imui::WriteChatMessage(output_, header, stored, true);
}

// Each check can end the sending early, and on those paths this method does not clear the input,
// so the user can correct it or try again. The pictures are uploaded before the markup is read.
void CCircleChatDlg::SendInput() {
    if (!imui::CheckChatSendLimits(input_)) return;
    if (!imui::UploadChatPictures(*this, input_, nullptr)) return;
    std::wstring markup = input_.GetMarkup();
    if (markup.empty()) return;
    // Longer markup is cut to the limit, counted in wchar_t units, and still sent.
    if (markup.size() > imui::kChatMaxMarkup) markup.resize(imui::kChatMaxMarkup);
    // The chat returns the message to every member, the sender too: it is
    // written when it comes back.
    SendCircleChatMessage(conversation_, BuildMessageXml(markup, ui::PackCharFormat(input_.DefaultRecord())));
    input_.ClearAll();
    OnInputChanged();
}

// ---- Members ----------------------------------------------------------------------------

void CCircleChatDlg::RefreshMemberList() {
    // Does nothing until BuildMemberPanel has made the list.
    if (!memberList_) return;
    CircleChatCircle circle;
    // Looks the circle up into a local, so a failed lookup leaves circle_, the rows and the list
    // as they were. A successful one also renews the name and the ownership that the menu depends
    // on.
    if (!FindCircleChatCircle(conversation_, circle)) return;
    circle_ = circle;
    // The rows go before their pictures: the portrait controls hold raw pointers to images that
    // rowPortraits_ keeps alive. Clearing the map first would leave them pointing at freed images.
    memberList_->DeleteAllItems();
    rowPortraits_.clear();
    // rows_ takes its final order before the list is filled, and one row is appended for each
    // entry. Item i of the list is thus rows_[i], which the click handlers and OnMemberIconChanged
    // depend on.
    rows_ = OrderCircleChatMembers(CollectCircleChatMembers(circle_.node));
    for (const CircleChatMember& m : rows_) AddMemberRow(m);
    if (heading_) heading_->SetText(MemberHeading());
    memberList_->invalidate();
    if (memberPanel_) memberPanel_->Invalidate(nullptr, false);
}

std::wstring CCircleChatDlg::MemberHeading() const { return CircleChatMemberHeading(membersReceived_, rows_); }

void CCircleChatDlg::AddMemberRow(const CircleChatMember& member) {
    const int index = memberList_->AddItem(CircleChatMemberUser(member.nameUtf8));
    ui::CTalvorControlBase* panel = memberList_->GetItem(index);
    if (panel == nullptr) return;
    // The children are found by their position in the row template. The casts make a child of
    // another type be skipped instead of misused. Only an owner gets the role picture; for others
    // the image name is empty.
    if (auto* role = dynamic_cast<ui::CTalvorPictureBox*>(panel->children.GetAt(0)))
        role->SetImage(std::wstring(member.owner ? L"Admin" : L""));
    std::shared_ptr<plat::Image> picture;
    // The portrait has three sources, tried in this order: the account's own picture for oneself,
    // the buddy picture for someone on the buddy list, and the circle member picture for the rest.
    if (member.myself) picture = LoadAccountPortrait();
    else if (IsInBuddyList(member.nameUtf8)) picture = LoadBuddyPortrait(member.nameUtf8);
    else picture = LoadCircleMemberPortrait(member.nameUtf8);
    if (auto* portrait = dynamic_cast<ui::CTalvorPictureBox*>(panel->children.GetAt(1))) {
        if (picture) {
            // The map shares ownership of the image under the row's panel, because SetImage is
            // given only the raw pointer. The entry lasts until the next refresh or a newer icon.
            rowPortraits_[panel] = picture;
            portrait->SetImage(picture.get());
        }
        portrait->SetEnabled(member.Online());
    }
    if (auto* name = dynamic_cast<ui::CTalvorText*>(panel->children.GetAt(2)))
        name->SetText(CircleChatMemberUser(member.nameUtf8));
    if (auto* online = dynamic_cast<ui::CTalvorText*>(panel->children.GetAt(3)))
        online->SetText(member.Online() ? L"在线" : L"");
}

void CCircleChatDlg::OnMemberIconChanged(const std::string& member) {
    // Ids are compared by the user part that the list shows, not by the full id. The loop goes on
    // after a match, so every row of that user is updated.
    const std::wstring user = CircleChatMemberUser(member);
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        if (CircleChatMemberUser(rows_[i].nameUtf8) != user) continue;
        ui::CTalvorControlBase* panel = memberList_->GetItem(i);
        auto* portrait = panel ? dynamic_cast<ui::CTalvorPictureBox*>(panel->children.GetAt(1)) : nullptr;
        if (portrait == nullptr) continue;
        std::shared_ptr<plat::Image> picture =
            rows_[i].myself ? LoadAccountPortrait() : LoadCircleMemberPortrait(rows_[i].nameUtf8);
        // When no picture can be loaded the row keeps the one it has.
        if (!picture) continue;
        // One's own picture also appears in the title band, so that copy is renewed together with
        // the row.
        if (rows_[i].myself) {
            ownPortraitImage_ = picture;
            ownPortrait_->SetImage(ownPortraitImage_.get());
        }
        rowPortraits_[panel] = picture;
        portrait->SetImage(picture.get());
        memberList_->invalidate();
    }
}

// Entries depend on who is looking at whom. A circle's owner who picks another member without chat
// permission gets four: chat, profile, kick and add friend. On one's own row only the profile is
// left, and a row outside the list, such as -1, gives an empty menu.
std::vector<CCircleChatDlg::MenuEntry> CCircleChatDlg::MemberMenu(int row) const {
    std::vector<MenuEntry> entries;
    if (row < 0 || row >= static_cast<int>(rows_.size())) return entries;
    const CircleChatMember& m = rows_[row];
    if (!m.myself) entries.push_back({kOpenChat, L"打开聊天"});
    entries.push_back({kViewProfile, L"查看资料"});
    if (circle_.ownedByMe && !m.myself) entries.push_back({kKickMember, L"踢掉成员"});
    if (!m.myself && !IsUserChatAllowed(m.nameUtf8)) entries.push_back({kAddFriend, L"添加为好友"});
    return entries;
}

void CCircleChatDlg::OnMemberCommand(int row, int id) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    // A copy, not a reference: the confirmation box and RefreshMemberList below can lead to rows_
    // being replaced while this member is still in use.
    const CircleChatMember member = rows_[row];
    const std::wstring user = CircleChatMemberUser(member.nameUtf8);
    PurpleAccount* account = conversation_ ? purple_conversation_get_account(conversation_) : nullptr;
    switch (id) {
        case kOpenChat:
            if (!member.myself && account) OpenImWithUser(member.nameUtf8, account);
            break;
        case kViewProfile:
            if (member.myself) {
                if (showMyProfile) showMyProfile(user);
            } else if (showContactInfo) {
                showContactInfo(user);
            }
            break;
        case kKickMember: {
            // The conditions of MemberMenu are checked again, as this method is public and can be
            // called with any id. Anything but OK in the box leaves the member in the circle.
            if (!circle_.ownedByMe || member.myself) break;
            if (ShowGeneralMessageBox(this, L"圈子", L"确认踢掉\"" + user + L"\"吗？", plat::MB_OKCANCEL) != plat::IDOK)
                break;
            KickCircleChatMember(member.nameUtf8, circle_.name);
            // Refreshes at once after the kick; a removal reported by the watch refreshes the list
            // again, which is harmless because each refresh rebuilds it whole.
            RefreshMemberList();
            break;
        }
        case kAddFriend:
            if (!member.myself) RequestAddBuddy(nullptr, member.nameUtf8, nullptr, nullptr);
            break;
        default: break;
    }
}

void CCircleChatDlg::OnMemberDoubleClicked(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    const CircleChatMember& member = rows_[row];
    if (member.myself) {
        // The profile callbacks are optional and set from outside; when empty, a double click on
        // one's own row does nothing.
        if (showMyProfile) showMyProfile(CircleChatMemberUser(member.nameUtf8));
        return;
    }
    if (PurpleAccount* account = conversation_ ? purple_conversation_get_account(conversation_) : nullptr)
        OpenImWithUser(member.nameUtf8, account);
}

void CCircleChatDlg::OnMemberListDoubleClicked(ui::CEventObject*, ui::CTalvorArgs&) {
    OnMemberDoubleClicked(memberList_->curSel());
}

void CCircleChatDlg::OnMemberListRightClicked(ui::CEventObject*, ui::CTalvorArgs&) {
    // The row is taken from the list's selection, so this relies on the right click having
    // selected the row under the cursor. With no selection the index is out of range, MemberMenu
    // returns nothing and no menu opens.
    const int row = memberList_->curSel();
    const std::vector<MenuEntry> entries = MemberMenu(row);
    if (entries.empty()) return;
    ::menu::CTalvorMenu menu;
    menu.Create(this);
    for (const MenuEntry& e : entries) menu.AppendItem(nullptr, e.id, e.text);
    const plat::Point at = plat::Window::cursorPos();
    const int chosen = menu.TrackPopupMenu(at.x, at.y);
    // TrackPopupMenu hands back the chosen entry's id. The command ids are positive, so zero or
    // less is taken as no choice.
    if (chosen > 0) OnMemberCommand(row, chosen);
}

bool CCircleChatDlg::MemberPanelShown() const { return memberPanel_ && memberPanel_->IsVisible(); }

void CCircleChatDlg::ToggleMemberPanel() {
    if (!memberPanel_ || !chatArea_) return;
    const bool show = !memberPanel_->IsVisible();
    memberPanel_->SetVisible(show);
    // m2 is the chat area's right margin. Hiding the panel alone would leave an empty strip of
    // 150, so the margin drops to 0 and returns to 150 when the panel is shown. The new value
    // takes effect through LayoutWindows below.
    chatArea_->GetStyle()->m2 = show ? kCircleMemberPanelWidth : 0;
    const wchar_t* picture = show ? L"RightExpandButton" : L"LeftExpandButton";
    expander_->SetImages(picture, picture, picture, L"");
    LayoutWindows();
    invalidate();
}

// ---- Tools ------------------------------------------------------------------------------

void CCircleChatDlg::OnOtherButtonClicked(ui::CEventObject* sender) {
    if (sender == expander_) ToggleMemberPanel();
}

void CCircleChatDlg::OnHistoryClicked() {
    if (conversation_ == nullptr) return;
    PurpleAccount* account = purple_conversation_get_account(conversation_);
    const char* name = purple_conversation_get_name(conversation_);
    // The history is opened by account and conversation name, and only when libpurple supplies
    // both.
    if (account && name) OpenHistoryWindow(account, 1, name);
}

// ---- Window -----------------------------------------------------------------------------

void CCircleChatDlg::onCancel() {
    // The window is destroyed before the owner is told. The callback comes last because the owner
    // may then arrange to free this object, so no member should be used after it.
    destroy();
    if (onClosed) onClosed(this);
}

plat::LResult CCircleChatDlg::handleMessage(plat::Message& m) {
    switch (m.id) {
        // Both the user's closing and the message posted by onInitDialog arrive here. Returning at
        // once keeps the message from the base class after the window has been destroyed.
        case plat::WM_CLOSE:
            onCancel();
            return 0;
        default: break;
    }
    return CChatWindowBase::handleMessage(m);
}
