/*
 * Shows the people the user follows and those who follow the user, loaded from the microblog web
 * server, and carries out the commands on them. Tabs, panels, list boxes and user records sit in
 * arrays indexed by ListId, and a list box row and its record in users_ share one index.
 * SelectList clears and requests a list; the reply passes through OnReply and ParseFollowReply and
 * fills both. Deleting goes from the menu through DeleteFollow to OnDeleteReply, which asks for a
 * reload. Create must run before SelectList, since that uses the controls unchecked.
 */
#include "ui/follow_page.h"

#include <cstdlib>

#include <purple.h>

#include "button_ex.h"
#include "core/foundation.h"
#include "core/skin_texts.h"
#include "core/xml_document.h"
#include "list_box.h"
#include "menu/menu.h"
#include "net/cookie_manager.h"
#include "net/web_request.h"
#include "panel.h"
#include "picture_box.h"
#include "purple/talvor_account.h"
#include "push_buttons.h"
#include "talvor_dialog.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/dialog_parts.h"
#include "ui/dialogs.h"
#include "ui/message_box.h"
#include "ui/message_ids.h"
#include "ui/scroll_panel.h"
#include "ui/window.h"

namespace {

// The dark theme of the trees beside the page.
constexpr plat::Color kFollowPageGround = plat::rgb(20, 40, 66);
constexpr plat::Color kFollowSelection = plat::rgb(44, 70, 110);
constexpr plat::Color kFollowStrip = plat::rgb(28, 52, 84);
constexpr plat::Color kFollowText = plat::rgb(220, 228, 245);
constexpr plat::Color kFollowDimText = plat::rgb(140, 158, 190);
// The number of users asked for in one request. The page number is fixed at 0, so anything beyond
// the first page is not loaded here.
constexpr int kFollowPageSize = 20;

// For the followers this gives "/rest/XMLGetFollowMy.aspx?count=20&page=0"; MicroBlogAddress puts
// the server in front.
std::string FollowListPath(CFollowPage::ListId list) {
    const char* path = list == CFollowPage::kFollowers ? "/rest/XMLGetFollowMy.aspx" : "/rest/XMLGetMyFollow.aspx";
    return std::string(path) + "?count=" + std::to_string(kFollowPageSize) + "&page=0";
}

std::wstring FollowCaption() { return ui::GetSkinText(L"TEXT_CHATROOM_MSGBOX_CAPTION"); }

}  // namespace

// Starts from an empty vector, so old users never mix with new ones. Well-formed XML with a root
// other than "data" counts as an empty list and returns true.
bool ParseFollowReply(const std::string& body, std::vector<FollowUser>& users) {
    users.clear();
    try {
        utils::CXmlDocument doc;
        doc.LoadXml(body);
        const utils::CXmlNode root = doc.Root();
        if (!root || root.GetName() != L"data") return true;
        for (utils::CXmlNode user = root.FindChild("users").FindChild("user"); user; user = user.NextSibling()) {
            // NextSibling steps over elements of every name, so strangers between the users are
            // skipped and do not end the loop.
            if (user.GetName() != L"user") continue;
            users.push_back({user.FindChild("user_id").GetText(), user.FindChild("user_name").GetText(),
                             user.FindChild("tuser_name").GetText(), user.FindChild("user_logo").GetText()});
        }
        return true;
    } catch (const std::exception&) {
        purple_debug_error("HTTP ERROR", "Get user information failed.\n");
        // The exception may come after some users were added; a failed parse must not hand out
        // half a list.
        users.clear();
        return false;
    }
}

// There are three outcomes: true for "3", false with the server's text, and false with an empty
// text when the body cannot be parsed or has no error element. OnDeleteReply shows nothing for the
// last one.
bool ParseDeleteFollowReply(const std::string& body, std::wstring& error) {
    error.clear();
    try {
        utils::CXmlDocument doc;
        doc.LoadXml(body);
        const utils::CXmlNode root = doc.Root();
        if (root.FindChild("result").GetText() == L"3") return true;
        error = root.FindChild("error").GetText();
    } catch (const std::exception&) {
        purple_debug_error("HTTP ERROR", "Get user information failed.\n");
    }
    return false;
}

std::string MicroBlogAddress(const std::string& pathAndQuery) {
    const std::string base = imui::ServerBase(L"MicroBlogServer", "http");
    return base.empty() ? std::string() : base + pathAndQuery;
}

CFollowPage::CFollowPage() = default;
CFollowPage::~CFollowPage() = default;

// Builds all controls once and keeps plain pointers to them; the host's control tree owns them, so
// this class deletes none. The table below must have a row for both ListId values, because other
// methods use the array slots without a null test.
void CFollowPage::Create(ui::CTalvorDialog& host) {
    host_ = &host;
    page_ = new ui::CTalvorPanel();
    page_->GetStyle()->name = L"panelSuperior";
    page_->SetAnchor(1 | 2 | 4 | 8, 1, 146, 1, 34);
    page_->fill = 1;
    page_->fillColor = kFollowPageGround;
    // 2 ties a strip to the top edge and 8 to the bottom. Both are 25 high, the space the scroll
    // panels leave free above and below.
    for (const int edge : {2, 8}) {
        auto* strip = new ui::CTalvorPictureBox();
        strip->GetStyle()->name = L"picboxMyFollowers";
        strip->SetAnchor(1 | 4 | edge, 0, 0, 0, 25);
        strip->fill = 1;
        strip->fillColor = kFollowStrip;
        strip->SetImage(std::wstring(L"AttentionBK"));
        page_->AddControl(strip);
    }
    const struct {
        ListId list;
        const wchar_t *name, *caption, *panel, *listName;
        int left, id;
    } sides[] = {
        {kFollowings, L"btnMyFollowings", L"我关注的人", L"panelMyFollowings", L"listboxMyFollowings", 5, IDC_FOLLOWINGS},
        {kFollowers, L"btnMyFollowers", L"关注我的人", L"panelMyFollowers", L"listboxMyFollowers", 76, IDC_FOLLOWERS},
    };
    for (const auto& s : sides) {
        auto* tab = new ui::CTalvorPushButtonEx();
        tab->GetStyle()->name = s.name;
        tab->SetAnchor(1 | 2, s.left, 4, 67, 21);
        tab->caption = s.caption;
        tab->textColorNormal = kFollowDimText;
        tab->textColorHover = tab->textColorDown = kFollowText;
        tab->SetImages(L"", L"Attention", L"Attention", L"");
        tab->clickSignal.connect(this, &CFollowPage::OnSubTabClicked);
        page_->AddControl(tab);
        subTabs_[s.list] = tab;

        auto* panel = new ui::CTalvorScrollPanel();
        panel->barImage = ui::CloneSkinImage(L"ScrollBar");
        panel->GetStyle()->name = s.panel;
        panel->SetAnchor(1 | 2 | 4 | 8, 0, 25, 0, 25);
        panel->fill = 1;
        panel->fillColor = kFollowPageGround;
        auto* list = new ui::CTalvorListBox();
        list->GetStyle()->name = s.listName;
        list->SetAnchor(1 | 2 | 4 | 8, 0, 0, 0, 0);
        list->itemHeight = 22;
        list->border = 0;
        list->bgColor = kFollowPageGround;
        list->selBgColor = kFollowSelection;
        list->textColor = list->selTextColor = kFollowText;
        // OnListRightClicked takes its entry from curSel, so the right click has to select the row
        // first.
        list->rightClickSelect = 1;
        // Each entry: the portrait and the name, copies of the template.
        list->drawMode = 2;
        list->itemTemplate = std::make_unique<ui::CTalvorPanel>();
        list->itemTemplate->GetStyle()->name = L"ListBoxTemplate";
        list->itemTemplate->SetAnchor(1 | 2 | 4 | 8, 0, 0, 0, 0);
        list->itemTemplate->fill = 1;
        list->itemTemplate->fillColor = kFollowPageGround;
        auto* portrait = new ui::CTalvorPictureBox();
        portrait->GetStyle()->name = L"Member::Portrait";
        portrait->SetAnchor(1 | 2, 10, 2, 18, 18);
        portrait->stretch = 1;
        portrait->SetImage(std::wstring(L"DefaultPortrait"));
        list->itemTemplate->AddControl(portrait);
        // The name must stay the second child of the template: OnReply fetches it from each copy
        // with GetAt(1), and in another order its cast would fail and the row would stay without a
        // name.
        list->itemTemplate->AddControl(imui::ImLabel(L"Member::Name", 1 | 2, 34, 2, 200, 18, L"", kFollowText));
        list->itemDoubleClickedSignal.connect(this, &CFollowPage::OnListDoubleClicked);
        list->itemRightClickedSignal.connect(this, &CFollowPage::OnListRightClicked);
        panel->AddControl(list);
        panel->attachedControl = list;
        // The followings show first, in step with the initial value of shown_ and the tab checked
        // after the loop.
        panel->SetVisible(s.list == kFollowings);
        page_->AddControl(panel);
        listPanels_[s.list] = panel;
        lists_[s.list] = list;
    }
    subTabs_[kFollowings]->SetCheck(true);

    more_ = new ui::CTalvorButtonEx(0);
    more_->GetStyle()->name = L"btnMoreMyFollowers";
    more_->SetAnchor(4 | 8, 5, 2, 50, 20);
    more_->SetImages(L"", L"AttentionMoreHover", L"AttentionMoreDown", L"");
    auto* moreText = imui::ImLabel(L"txtMyFollowers", 1 | 2, 2, 5, 56, 18, L"更多...", kFollowText);
    // The label covers the button; without this it would take the mouse itself and the button's
    // click signal would not fire.
    moreText->hitTestable = 0;
    more_->AddControl(moreText);
    more_->clickSignal.connect(this, &CFollowPage::OnMoreClicked);
    page_->AddControl(more_);

    page_->SetVisible(false);
    host.AddControl(page_);
}

void CFollowPage::Show(bool on) {
    if (page_) page_->SetVisible(on);
}

// Clicking a tab always reloads, even for the list already shown. The old entries go before the
// request, so the list stays empty until a reply arrives, or for good when Request has no cookie
// or address.
void CFollowPage::SelectList(ListId list) {
    shown_ = list;
    for (const ListId l : {kFollowings, kFollowers}) {
        subTabs_[l]->SetCheck(l == list);
        listPanels_[l]->SetVisible(l == list);
    }
    Clear(list);
    Request(list);
    if (host_) host_->invalidate();
}

void CFollowPage::RequestFollowers() { Request(kFollowers); }
void CFollowPage::RequestFollowings() { Request(kFollowings); }
void CFollowPage::ClearFollowers() { Clear(kFollowers); }
void CFollowPage::ClearFollowings() { Clear(kFollowings); }

// Records and rows are emptied together, or an index from the list box would point at the wrong
// user. The null test allows a call before Create.
void CFollowPage::Clear(ListId list) {
    users_[list].clear();
    if (lists_[list]) lists_[list]->DeleteAllItems();
}

void CFollowPage::Request(ListId list) {
    // Without the sign-in cookie the server knows nobody: nothing is sent.
    const std::string cookie = GetCookieManager().CookieLine();
    const std::string address = MicroBlogAddress(FollowListPath(list));
    if (cookie.empty() || address.empty()) return;
    // The callback may outlive the page, so it tests the weak pointer before using this. The list
    // is captured by value, so a reply fills the list it was asked for even when the user has
    // changed tabs meanwhile.
    std::weak_ptr<int> alive = alive_;
    auto request = GetWebRequestFactory().CreateRequest(
        [this, alive, list](const utils::THttpResponseResult& result) {
            if (!alive.expired()) OnReply(list, result.errorCode, plat::text::toUtf8(result.body));
        },
        "", 0);
    request->AddRequestHeader(cookie, utils::kAddHeaderIfNew);
    request->Send(address, utils::kHttpGet);
}

// A transport error keeps the old entries, but the list is cleared before parsing, so a body that
// is no XML leaves it empty.
void CFollowPage::OnReply(ListId list, int errorCode, const std::string& body) {
    if (errorCode != 0) return;  // the list keeps what it shows
    Clear(list);
    std::vector<FollowUser> users;
    ParseFollowReply(body, users);
    for (FollowUser& u : users) {
        const int index = lists_[list]->AddItem(u.user_name);
        if (ui::CTalvorControlBase* panel = lists_[list]->GetItem(index))
            if (auto* name = dynamic_cast<ui::CTalvorText*>(panel->children.GetAt(1))) name->SetText(u.user_name);
        // The record is moved from, so this has to come after the last use of u. Adding it in the
        // same pass as the row keeps both indexes equal.
        users_[list].push_back(std::move(u));
    }
    // This is the only place that ends the busy state: deleting becomes possible again when the
    // followings have been loaded afresh, not when the delete reply arrives.
    if (list == kFollowings) deleteBusy_ = false;
    if (host_) host_->invalidate();
}

// Without a sign-in cookie the user gets a message, while Request stays silent in that case. Both
// names are encoded because they become query values, where an '&' would start a new parameter.
void CFollowPage::DeleteFollow(const std::wstring& tuserName) {
    const std::string cookie = GetCookieManager().CookieLine();
    if (cookie.empty()) {
        ShowGeneralMessageBox(host_, FollowCaption(), L"删除关注失败。\r\n", plat::MB_OK);
        return;
    }
    const std::wstring me = CTalvorAccount::Instance().GetUserName();
    const std::string address = MicroBlogAddress("/rest/XMLUserDeleteFollowByUserName.aspx?Username=" +
                                                 UrlEncode(me) + "&euname=" + UrlEncode(tuserName));
    if (address.empty()) return;
    // Set only once a request is certain to go out; on the early returns above no reload would
    // follow to clear it.
    deleteBusy_ = true;
    std::weak_ptr<int> alive = alive_;
    auto request = GetWebRequestFactory().CreateRequest(
        [this, alive](const utils::THttpResponseResult& result) {
            if (!alive.expired()) OnDeleteReply(result.errorCode, plat::text::toUtf8(result.body));
        },
        "", 0);
    request->AddRequestHeader(cookie, utils::kAddHeaderIfNew);
    request->Send(address, utils::kHttpGet);
}

// The reload is asked for before the message box, which blocks until it is answered, so the lists
// need not wait for the user.
void CFollowPage::OnDeleteReply(int errorCode, const std::string& body) {
    if (errorCode != 0) return;
    std::wstring error;
    if (ParseDeleteFollowReply(body, error)) {
        if (refreshLists) refreshLists();
        ShowGeneralMessageBox(host_, FollowCaption(), L"删除关注成功。\r\n", plat::MB_OK);
    } else if (!error.empty()) {
        ShowGeneralMessageBox(host_, FollowCaption(), error, plat::MB_OK);
    }
}

// Only the followings can be deleted, as the followers' entries are other people's choice. While a
// delete is pending the command is listed but disabled.
std::vector<CFollowPage::MenuEntry> CFollowPage::MenuOf(ListId list) const {
    std::vector<MenuEntry> entries{{5008, L"微博", true}};
    if (list == kFollowings) entries.push_back({5005, L"删除关注", !deleteBusy_});
    return entries;
}

void CFollowPage::OnMenuCommand(ListId list, int index, int id) {
    if (index < 0 || index >= static_cast<int>(users_[list].size())) return;
    // A copy, not a reference: a reply handled while the question box is open may rebuild users_
    // and leave a reference dangling.
    const FollowUser user = users_[list][index];
    if (id == 5008) {
        // The id is text in the reply. "10023" becomes 10023, and text without leading digits
        // becomes 0, the value the more button sends.
        if (openBlog) openBlog(std::strtoull(plat::text::toUtf8(user.user_id).c_str(), nullptr, 10));
    } else if (id == 5005 && list == kFollowings && !deleteBusy_) {
        if (ShowGeneralMessageBox(host_, L"删除关注", L"确定要删除关注吗？", plat::MB_YESNO) ==
            plat::IDYES)
            DeleteFollow(user.tuser_name);
    }
}

void CFollowPage::OnDoubleClick(ListId list, int index) {
    if (index < 0 || index >= static_cast<int>(users_[list].size())) return;
    // Hands over tuser_name, the name DeleteFollow also sends, and not the user_name shown in the
    // row.
    if (showContactInfo) showContactInfo(users_[list][index].tuser_name);
}

// Accepts both list boxes and tabs as sender; anything that is not one of the followers' two
// controls counts as the followings.
CFollowPage::ListId CFollowPage::ListOf(ui::CEventObject* sender) const {
    return sender == lists_[kFollowers] || sender == subTabs_[kFollowers] ? kFollowers : kFollowings;
}

void CFollowPage::OnSubTabClicked(ui::CEventObject* sender, ui::CTalvorArgs&) { SelectList(ListOf(sender)); }

void CFollowPage::OnMoreClicked(ui::CEventObject*, ui::CTalvorArgs&) {
    if (openBlog) openBlog(0);
}

void CFollowPage::OnListDoubleClicked(ui::CEventObject* sender, ui::CTalvorArgs&) {
    const ListId list = ListOf(sender);
    // With nothing selected the index is negative and OnDoubleClick ignores it.
    OnDoubleClick(list, lists_[list]->curSel());
}

// The row is read before the menu opens, and OnMenuCommand checks it again against the list as it
// stands after the choice. A result of 0 or less means no command was chosen.
void CFollowPage::OnListRightClicked(ui::CEventObject* sender, ui::CTalvorArgs&) {
    const ListId list = ListOf(sender);
    const int index = lists_[list]->curSel();
    if (index < 0 || !host_) return;
    ::menu::CTalvorMenu menu;
    menu.Create(host_);
    for (const MenuEntry& e : MenuOf(list)) menu.AppendItem(nullptr, e.id, e.text)->enabled = e.enabled;
    const plat::Point at = plat::Window::cursorPos();
    const int chosen = menu.TrackPopupMenu(at.x, at.y);
    if (chosen > 0) OnMenuCommand(list, index, chosen);
}
