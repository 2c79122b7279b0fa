/*
 * Builds two small contact dialogs from code and carries out what they ask for. In both,
 * OnCreateControls makes the controls and onInitDialog then connects the buttons, so the controls
 * must exist by that time. The add-friend dialog is filled per contact: SetBuddyJid, then Refresh,
 * then OnAdd, which relies on the friend state Refresh stored. It hides when done and can be
 * filled again, while the add-group dialog ends with a result code.
 */
#include "ui/contact_dialogs.h"

#include <purple.h>

#include "button_ex.h"
#include "combo_box.h"
#include "core/user_ids.h"
#include "dialog_template.h"
#include "edit.h"
#include "panel.h"
#include "purple/account_services.h"
#include "purple/buddy_services.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/dialog_parts.h"
#include "ui/dialogs.h"
#include "ui/message_box.h"

namespace {

constexpr plat::Color kLabel = imui::kImLabelColour;

// The four numbers go unchanged to SetAnchor, and what they mean depends on the anchor bits, so
// change both together.
ui::CTalvorText* label(const wchar_t* name, int anchor, int a, int b, int c, int d, const std::wstring& text) {
    auto* t = new ui::CTalvorText();
    t->GetStyle()->name = name;
    t->SetAnchor(anchor, a, b, c, d);
    t->textColor = kLabel;
    t->textAlign = 1 | 2;
    t->text = text;
    return t;
}

// Buttons are 69 wide and placed from the right edge. With right values of 5 and 82 the gap
// between two of them is 82 - (5 + 69) = 8. All three text colours are white, so the caption keeps
// its colour on hover and press.
ui::CTalvorButtonEx* button(const wchar_t* name, int right, const std::wstring& caption) {
    auto* b = new ui::CTalvorButtonEx(1);
    b->GetStyle()->name = name;
    b->SetAnchor(4 | 8, right, 4, 69, 24);
    b->caption = caption;
    b->textColorNormal = b->textColorHover = b->textColorDown = plat::rgb(255, 255, 255);
    return b;
}


}  // namespace

// ---- Add friend ------------------------------------------------------------------------

CAddBuddyDlg::CAddBuddyDlg() : ui::CTalvorDialog(imui::RegisteredDialog(kTemplateId, {{200, 200}, L"添加好友", 0}), nullptr) {}
// destroy() runs here, while this class's members still exist and virtual calls still reach its
// overrides.
CAddBuddyDlg::~CAddBuddyDlg() { destroy(); }

bool CAddBuddyDlg::Create() {
    // Registers the template again if the id is no longer known, with the same size and title as
    // in the constructor. The two must stay alike.
    if (!ui::FindDialogTemplate(kTemplateId)) ui::RegisterDialogTemplate(kTemplateId, {{200, 200}, L"添加好友", 0});
    return ui::CTalvorDialog::Create();
}

void CAddBuddyDlg::OnCreateControls() {
    auto* panel = new ui::CTalvorPanel();
    panel->GetStyle()->name = L"propertyPanel";
    panel->SetAnchor(1 | 2 | 4 | 8, 10, 40, 10, 0);
    AddControl(panel);
    accountName = label(L"pAccountNameStatic", 1 | 2 | 4, 110, 5, 0, 20, L"");
    panel->AddControl(label(L"pAccountStatic", 1 | 2, 5, 5, 100, 20, L"所添加好友账号:"));
    panel->AddControl(accountName);
    panel->AddControl(label(L"pGroupStatic", 1 | 2, 5, 40, 100, 20, L"将好友添加到组:"));
    groups = new ui::CTalvorComboBox();
    groups->GetStyle()->name = L"CAddBuddyDlg::m_pCmbGroup";
    groups->SetAnchor(1 | 2, 110, 35, 150, 20);
    panel->AddControl(groups);
    panel->AddControl(label(L"pMsgStatic", 1 | 2, 5, 75, 100, 20, L"请输入验证消息:"));
    message = new ui::CTalvorEdit();
    message->GetStyle()->name = L"CAddBuddyDlg::m_pValidateMsg";
    // The box starts at 95 and is 110 high, so it ends at 205, just above the note placed at 208.
    message->SetAnchor(1 | 2 | 4, 5, 95, 5, 110);
    message->multiLine = 1;
    message->wantReturn = 1;
    message->textLimit = 200;
    imui::ApplyImEditColours(message);
    panel->AddControl(message);
    repeatNote = label(L"CAddBuddyDlg::m_pRepeatAdd", 1 | 2 | 4, 5, 208, 5, 20, L"提示:该用户已经是您的好友，不能重复添加。");
    // Starts hidden; Refresh shows it when the contact is a friend already.
    repeatNote->SetVisible(false);
    panel->AddControl(repeatNote);
    addButton = button(L"pBtnAddBuddy", 82, L"添加");
    cancelButton = button(L"pBtnCancel", 5, L"取消");
    AddControl(addButton);
    AddControl(cancelButton);
}

bool CAddBuddyDlg::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    addButton->clickSignal.connect(this, &CAddBuddyDlg::OnButtonClicked);
    cancelButton->clickSignal.connect(this, &CAddBuddyDlg::OnButtonClicked);
    return true;
}

void CAddBuddyDlg::OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs&) {
    // Any sender but the add button just hides the dialog.
    if (sender == addButton) OnAdd();
    else hide();
}

// Reads jid_ and writes to the controls without checking them, so the jid must be set and the
// controls created first. It also clears a message left from an earlier contact.
void CAddBuddyDlg::Refresh() {
    groups->resetContent();
    std::vector<std::wstring> names;
    // Without a buddy list names stays empty, and the combo box with it.
    if (purple_get_blist() != nullptr) CollectGroupNames(names);
    int pick = -1;
    for (std::size_t i = 0; i < names.size(); ++i) {
        groups->addString(names[i]);
        // rfind from position 0 can match only at the start, so this is a prefix test. The first
        // match wins: for 同事, 我的好友 pick becomes 1.
        if (pick < 0 && names[i].rfind(L"我的好友", 0) == 0) pick = static_cast<int>(i);
    }
    // With no match the first group is selected; with no groups at all pick stays -1.
    groups->setCurSel(pick < 0 && !names.empty() ? 0 : pick);
    accountName->SetText(JidLeftOfAt(jid_));
    message->SetText(L"");
    PurpleAccount* account = GetCurrentAccount();
    // No account gives no buddy, and the contact then counts as not yet a friend.
    PurpleBuddy* buddy = account ? purple_find_buddy(account, plat::text::toUtf8(jid_).c_str()) : nullptr;
    alreadyFriend_ = buddy && IsBuddyChatAllowed(buddy) ? 1 : 0;
    repeatNote->SetVisible(alreadyFriend_ != 0);
    // The caption follows what OnAdd will do: for a friend it only closes the dialog.
    addButton->SetText(alreadyFriend_ ? L"完成" : L"添加");
}

void CAddBuddyDlg::OnAdd() {
    if (alreadyFriend_) {
        hide();
        return;
    }
    const std::wstring group = groups->windowText();
    // A group is required and the dialog stays open without one. The verification message may be
    // empty.
    if (group.empty()) {
        ShowMessageBoxModeless(L"提示", L"请为好友选择一个分组。");
        return;
    }
    const std::wstring text = message ? message->GetText() : std::wstring();
    AddBuddyToGroup(plat::text::toUtf8(group), plat::text::toUtf8(jid_), plat::text::toUtf8(JidToUserNameW(jid_)),
                    plat::text::toUtf8(text));
    hide();
}

// ---- Add group -------------------------------------------------------------------------

CAddGroupDlg::CAddGroupDlg(plat::Window* owner) : ui::CTalvorDialog(imui::RegisteredDialog(kTemplateId, {{170, 80}, L"添加分组", 0}), owner) {}
CAddGroupDlg::~CAddGroupDlg() { destroy(); }

bool CAddGroupDlg::Create() {
    if (!ui::FindDialogTemplate(kTemplateId)) ui::RegisterDialogTemplate(kTemplateId, {{170, 80}, L"添加分组", 0});
    return ui::CTalvorDialog::Create();
}

void CAddGroupDlg::OnCreateControls() {
    AddControl(label(L"pGroupStatic", 1 | 2 | 4, 20, 45, 10, 20, L"请输入要添加的组名:"));
    name = new ui::CTalvorEdit();
    name->GetStyle()->name = L"CAddGroupDlg::m_pEdGroupName";
    name->SetAnchor(1 | 2 | 4, 20, 70, 20, 20);
    name->textLimit = 64;
    imui::ApplyImEditColours(name);
    AddControl(name);
    cancelButton = button(L"btnCancel", 5, L"取消");
    okButton = button(L"pBtnOK", 82, L"确定");
    AddControl(cancelButton);
    AddControl(okButton);
}

bool CAddGroupDlg::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    okButton->clickSignal.connect(this, &CAddGroupDlg::OnButtonClicked);
    cancelButton->clickSignal.connect(this, &CAddGroupDlg::OnButtonClicked);
    return true;
}

void CAddGroupDlg::OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == okButton) OnAddGroup();
    else endDialog(plat::IDCANCEL);
}

// Reached from the OK button and from onOK. Each refusal returns before endDialog, so the typed
// name stays for correction.
void CAddGroupDlg::OnAddGroup() {
    if (!name) {
        endDialog(plat::IDOK);
        return;
    }
    std::wstring text = name->GetText();
    const auto first = text.find_first_not_of(L' ');
    // Trims spaces at both ends: for "  ab " first is 2 and the last non-space is 3, so 3 - 2 + 1
    // = 2 characters remain. Text of spaces alone is handled apart, because substr would throw on
    // npos.
    text = first == std::wstring::npos ? std::wstring() : text.substr(first, text.find_last_not_of(L' ') - first + 1);
    if (text.empty()) {
        ShowGeneralMessageBox(nullptr, L"提示", L"请输入要添加好友分组名称。", plat::MB_OK);
        return;
    }
    // One of these characters anywhere in the name is enough to refuse it.
    for (const wchar_t c : {L'&', L'$', L'|'}) {
        if (text.find(c) != std::wstring::npos) {
            ShowGeneralMessageBox(nullptr, L"错误", L"组名中不能包含如下字符:\n &, $, |", plat::MB_OK);
            return;
        }
    }
    // The result 2 is the one that keeps the dialog open; with any other it closes with IDOK.
    if (AddGroup(plat::text::toUtf8(text)) == 2) {
        ShowGeneralMessageBox(nullptr, L"错误", L"好友分组已经存在, 请重新添加!", plat::MB_OK);
        return;
    }
    endDialog(plat::IDOK);
}
