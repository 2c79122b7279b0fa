/*
 * Asks the profile web server whether a typed account exists and offers the hit for adding or
 * viewing. Two panels share the same area and ShowResultPage swaps them, moving the native result
 * list along with them, because the list belongs to the dialog window and not to a panel. OnSearch
 * sends the request and OnSearchReply fills the list; ShowSearchRows fills the same list from rows
 * handed in from outside. OnAddSelected and OnShowProperty then work on the selected row alone.
 * OnCreateControls has to run before onInitDialog, which connects the buttons' signals.
 */
#include "ui/find_contact_dialog.h"

#include "button_ex.h"
#include "core/foundation.h"
#include "core/user_ids.h"
#include "core/xml_document.h"
#include "dialog_template.h"
#include "edit.h"
#include "net/web_request.h"
#include "panel.h"
#include "picture_box.h"
#include "purple/account_services.h"
#include "purple/buddy_services.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/dialog_parts.h"
#include "ui/dialogs.h"
#include "ui/message.h"
#include "ui/message_box.h"

std::string FindContactAddress(const std::wstring& key) {
    // The key is encoded: a typed '&', '#' or blank would otherwise end the
    // query early or break the request line.
    return imui::ProfileServerAddress("/rest/getuserlist.aspx?key=" + UrlEncode(key));
}

// Parses the reply as UTF-8 again, since the body arrives as wide text. The first "userid" child
// of the root decides and later ones are not looked at: <r><userid>-1</userid></r> gives false,
// <r><userid>57</userid></r> gives true, and a root without that child gives false.
bool SearchReplyFindsAccount(const std::wstring& body) {
    utils::CXmlDocument doc;
    try {
        doc.LoadXml(plat::text::toUtf8(body));
    } catch (const utils::CXmlException&) {
        return false;
    }
    for (utils::CXmlNode n = doc.Root().FirstChild(); n; n = n.NextSibling())
        if (n.GetName() == L"userid") return n.GetText() != L"-1";
    return false;
}

namespace {

// Strips only the ordinary blank at both ends; tabs and inner blanks stay. For "  tom " first is 2
// and the last non-blank is 4, so substr(2, 3) gives "tom". Text of blanks only has to return
// early, because substr would throw for npos.
std::wstring trimmedBlanks(const std::wstring& text) {
    const auto first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos) return {};
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

}  // namespace

CSearchBuddyDlg::CSearchBuddyDlg() : ui::CTalvorDialog(imui::RegisteredDialog(kTemplateId, {{272, 200}, L"查找联系人", 0}), nullptr) {}
// The window goes here, while the list member and the handleMessage override still exist; in the
// base destructor both would already be gone.
CSearchBuddyDlg::~CSearchBuddyDlg() { destroy(); }

bool CSearchBuddyDlg::Create() {
    return ui::CTalvorDialog::Create();
}

void CSearchBuddyDlg::OnCreateControls() {
    CreateConditionPanel();
    CreateResultPanel();
}

void CSearchBuddyDlg::CreateConditionPanel() {
    conditionPanel = new ui::CTalvorPanel();
    conditionPanel->GetStyle()->name = L"CSearchBuddyDlg::m_pSearchConditionPanel";
    // With all four edge flags set the numbers are distances from the dialog's edges. The result
    // panel uses the same ones, so the two pages cover each other exactly.
    conditionPanel->SetAnchor(1 | 2 | 4 | 8, 1, 40, 1, 1);
    AddControl(conditionPanel);
    auto* picture = new ui::CTalvorPictureBox();
    picture->GetStyle()->name = L"pContactPic";
    picture->SetAnchor(1 | 2, 150, 40, 100, 100);
    picture->stretch = 1;
    picture->SetImage(std::wstring(L"FindContact"));
    conditionPanel->AddControl(picture);
    conditionPanel->AddControl(
        imui::ImLabel(L"CSearchBuddyDlg::pSearchConditionStatic", 1 | 2, 40, 185, 50, 20, L"帐  号:", 0));
    accountEdit = imui::ImEdit(L"CSearchBuddyDlg::m_pEdSearchAccount", 1 | 2 | 4, 96, 182, 60, 20, false);
    conditionPanel->AddControl(accountEdit);
    cancelButton = imui::ImButton(L"CSearchBuddyDlg::btnCancel", 4 | 8, 5, 4, 69, 24, L"取消");
    searchButton = imui::ImButton(L"CSearchBuddyDlg::pBtnSearch", 4 | 8, 82, 4, 69, 24, L"查找");
    // Kept for a direct add of the typed name; not shown.
    directAddButton = imui::ImButton(L"CSearchBuddyDlg::pBtnDirectAdd", 4 | 8, 160, 5, 70, 22, L"添加好友");
    directAddButton->SetEnabled(false);
    directAddButton->SetVisible(false);
    for (ui::CTalvorButtonEx* b : {cancelButton, searchButton, directAddButton}) conditionPanel->AddControl(b);
}

void CSearchBuddyDlg::CreateResultPanel() {
    resultPanel = new ui::CTalvorPanel();
    resultPanel->GetStyle()->name = L"CSearchBuddyDlg::m_pSearchResultPanel";
    resultPanel->SetAnchor(1 | 2 | 4 | 8, 1, 40, 1, 1);
    AddControl(resultPanel);
    resultStatus = imui::ImLabel(L"CSearchBuddyDlg::pSearchResultStatic", 1 | 2 | 4, 5, 0, 5, 20, L"");
    resultPanel->AddControl(resultStatus);
    // The offsets 5, 82 and 159 put buttons 69 wide in a row with gaps of 8 (5 + 69 + 8 = 82).
    closeButton = imui::ImButton(L"CSearchBuddyDlg::btnClose", 4 | 8, 5, 4, 69, 24, L"关闭");
    addButton = imui::ImButton(L"CSearchBuddyDlg::pBtnAddBuddy", 4 | 8, 82, 4, 69, 24, L"添加好友");
    backButton = imui::ImButton(L"CSearchBuddyDlg::btnBack", 4 | 8, 159, 4, 69, 24, L"上一步");
    propertyButton = imui::ImButton(L"CSearchBuddyDlg::pBtnProperty", 4 | 8, 5, 37, 69, 24, L"查看资料");
    for (ui::CTalvorButtonEx* b : {closeButton, addButton, backButton, propertyButton}) resultPanel->AddControl(b);
    // The dialog opens on the condition page.
    resultPanel->SetVisible(false);
}

// The base goes first, then the list is made as a child window of the dialog. Its size here is
// provisional, as LayoutList sets the real one at the end. Single selection lets
// GetSelectedAccount stop at the first selected row, and LVS_SHOWSELALWAYS keeps that row marked
// when the focus moves to a button.
bool CSearchBuddyDlg::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    list.create(*this, IDC_RESULT_LIST, plat::Rect::fromSize(6, 63, 300, 100),
                plat::LVS_REPORT | plat::LVS_SINGLESEL | plat::LVS_SHOWSELALWAYS);
    list.setExtendedStyle(plat::LVS_EX_FULLROWSELECT);
    list.insertColumn(0, L"帐号", 390, plat::LVCFMT_LEFT);
    list.hide();
    for (ui::CTalvorButtonEx* b :
         {cancelButton, searchButton, directAddButton, closeButton, addButton, backButton, propertyButton})
        b->clickSignal.connect(this, &CSearchBuddyDlg::OnButtonClicked);
    accountEdit->textChangedSignal.connect(this, &CSearchBuddyDlg::OnAccountChanged);
    LayoutList();
    return true;
}

// The base handles the new size first; the list is no panel control, so no anchor moves it and it
// has to be placed by hand.
plat::LResult CSearchBuddyDlg::handleMessage(plat::Message& m) {
    if (m.id == plat::WM_SIZE) {
        const plat::LResult r = ui::CTalvorDialog::handleMessage(m);
        LayoutList();
        return r;
    }
    return ui::CTalvorDialog::handleMessage(m);
}

// Does nothing until onInitDialog has created the list, so a WM_SIZE that comes earlier has no
// effect.
void CSearchBuddyDlg::LayoutList() {
    if (!list.exists()) return;
    // The result panel's edges (1, 40, 1, 1) and the list's within it (5, 23, 5, 70).
    const plat::Rect c = clientRect();
    // Left is 1 + 5, top 40 + 23, the right margin 1 + 5 and the bottom margin 1 + 70. A client
    // area of 400 x 300 gives the rectangle (6, 63, 394, 229).
    list.move({6, 63, c.width() - 6, c.height() - 71});
}

bool CSearchBuddyDlg::ResultPageShown() const { return resultPanel && resultPanel->IsVisible(); }

void CSearchBuddyDlg::ShowResultPage(bool result) {
    conditionPanel->SetVisible(!result);
    resultPanel->SetVisible(result);
    // Hiding the result panel does not hide the list, so it has to follow the page here.
    if (list.exists()) list.show(result ? plat::ShowCommand::Show : plat::ShowCommand::Hide);
    invalidate();
}

// One handler serves all buttons and tells them apart by pointer; a new button needs a branch here
// as well as its connection in onInitDialog.
void CSearchBuddyDlg::OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == searchButton) OnSearch();
    else if (sender == cancelButton || sender == closeButton) onCancel();
    else if (sender == backButton) OnBack();
    else if (sender == addButton) OnAddSelected();
    else if (sender == propertyButton) OnShowProperty();
    else if (sender == directAddButton) OnDirectAdd();
}

void CSearchBuddyDlg::OnAccountChanged(ui::CEventObject*, ui::CTalvorArgs&) {
    directAddButton->SetEnabled(!accountEdit->GetText().empty());
}

// Shared by the search button and the Enter key (onOK). The page changes before the request goes
// out, so the result page is already up when the reply arrives.
void CSearchBuddyDlg::OnSearch() {
    const std::wstring key = trimmedBlanks(accountEdit->GetText());
    if (key.empty()) {
        ShowGeneralMessageBox(this, L"提示", L"请输入查询条件!", plat::MB_OK);
        return;
    }
    ShowResultPage(true);
    const std::string address = FindContactAddress(key);
    if (address.empty()) return;
    // The callback holds a bare this, so it must test the weak pointer before touching any member;
    // alive_ ends with the dialog. The key is copied because the edit may change before the reply
    // comes.
    std::weak_ptr<int> alive = alive_;
    auto request = GetWebRequestFactory().CreateRequest(
        [this, alive, key](const utils::THttpResponseResult& result) {
            if (alive.expired()) return;
            OnSearchReply(key, result.errorCode, result.body);
        },
        "", 0);
    request->Send(address, utils::kHttpGet);
}

// The reply only says yes or no, so the row shows the key that was searched, not text from the
// server. An error code leaves list and status as they are.
void CSearchBuddyDlg::OnSearchReply(const std::wstring& key, int errorCode, const std::wstring& body) {
    if (errorCode != 0) return;
    const bool found = SearchReplyFindsAccount(body);
    list.deleteAllItems();
    if (found) {
        resultStatus->SetText(L"以下是您要查找的联系人:");
        const int row = list.insertItem(0, key);
        // Selecting the single hit lets the add and property buttons work without another click.
        list.setItemState(row, plat::LVIS_SELECTED | plat::LVIS_FOCUSED, plat::LVIS_SELECTED | plat::LVIS_FOCUSED);
        list.setFocus();
    } else {
        resultStatus->SetText(L"您查找的帐号不存在。");
    }
    invalidate();
}

// Each row goes in at index 0, so the list shows them in reverse: "a", "b" appear as "b", "a". The
// newest row takes the selection, which leaves the last one given selected. The page is not
// switched here.
void CSearchBuddyDlg::ShowSearchRows(const std::vector<std::wstring>& rows) {
    rows_ = rows;
    list.deleteAllItems();
    for (const std::wstring& row : rows_) {
        list.insertItem(0, JidLeftOfAt(row));
        list.setExtendedStyle(plat::LVS_EX_FULLROWSELECT);
        list.setItemState(0, plat::LVIS_SELECTED, plat::LVIS_SELECTED);
    }
    invalidate();
}

std::wstring CSearchBuddyDlg::GetSearchText() const {
    return list.exists() && accountEdit ? accountEdit->GetText() : std::wstring();
}

std::wstring CSearchBuddyDlg::GetSelectedAccount() const {
    // Starting from -1 makes the search include row 0.
    const int row = list.exists() ? list.nextSelected(-1) : -1;
    return row < 0 ? std::wstring() : list.itemText(row, 0);
}

// Empties the list so that no old hit is left for the next search; the typed name stays in the
// edit.
void CSearchBuddyDlg::OnBack() {
    list.deleteAllItems();
    ShowResultPage(false);
}

void CSearchBuddyDlg::OnAddSelected() {
    const std::wstring account = GetSelectedAccount();
    if (account.empty()) {
        ShowGeneralMessageBox(this, L"警告", L"请选择一个好友.", plat::MB_OK);
        return;
    }
    // The row holds only the account name, while IsMyself and RequestAddBuddy work with the full
    // id, so the current server is added first.
    const std::string jid = plat::text::toUtf8(trimmedBlanks(UserNameToJid(account, GetCurrentServer())));
    if (IsMyself(jid)) {
        ShowGeneralMessageBox(this, L"错误", L"不能添加自己为好友!", plat::MB_OK);
        return;
    }
    RequestAddBuddy(nullptr, jid, nullptr, nullptr);
}

void CSearchBuddyDlg::OnShowProperty() {
    const std::wstring account = GetSelectedAccount();
    if (account.empty()) {
        ShowGeneralMessageBox(this, L"警告", L"请选择一个好友.", plat::MB_OK);
        return;
    }
    // Hands over the account as listed, without the server; with no callback set nothing happens.
    if (showContactInfo) showContactInfo(account);
}

void CSearchBuddyDlg::OnDirectAdd() {
    if (showAddContact) showAddContact(accountEdit->GetText());
}
