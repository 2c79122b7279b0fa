/*
 * Shows a modal dialog for adding a chat account or deleting a stored one, and creates and
 * registers an account from a name and password. OnCreateControls builds the controls,
 * onInitDialog connects and fills them, and the buttons lead to OnCreate, OnDelete or onCancel.
 * Create and cancel both finish through End, and the entered values stay in the dialog's members
 * for whoever ran it. The dialog does not create the account itself; that is
 * CreateAndRegisterAccount's work, which reports the server's answer through a callback.
 */
#include "ui/account_dialog.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <purple.h>

#include "app/glib_modal.h"
#include "button_ex.h"
#include "combo_box.h"
#include "dialog_template.h"
#include "edit.h"
#include "purple/account_registration.h"
#include "purple/talvor_account.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/dialog_parts.h"
#include "ui/dialogs.h"
#include "ui/message_box.h"

namespace {

// libpurple keeps the enabled state of an account per user interface, under this id.
constexpr const char* kUiId = "talvor";

ui::CTalvorButtonEx* plainButton(const wchar_t* name, int top, const std::wstring& caption) {
    auto* b = new ui::CTalvorButtonEx(1);
    b->GetStyle()->name = name;
    b->SetAnchor(1 | 2, 263, top, 88, 24);
    b->caption = caption;
    b->textColorNormal = b->textColorHover = b->textColorDown = plat::rgb(255, 255, 255);
    return b;
}

}  // namespace

CAddAccountDlg::CAddAccountDlg(plat::Window* parent)
    : ui::CTalvorDialog(imui::RegisteredDialog(kTemplateId, {{240, 185}, L"创建账户", 0}), parent) {}

CAddAccountDlg::~CAddAccountDlg() { destroy(); }

// modal_ is set before the run, since End relies on it to leave the loop that RunGlibModal
// started.
int CAddAccountDlg::RunModal() {
    modal_ = true;
    return RunGlibModal(parentWindow, kTemplateId, *this);
}

void CAddAccountDlg::OnCreateControls() {
    createButton = plainButton(L"btnCreate", 67, L"创建");
    deleteButton = plainButton(L"btnDel", 186, L"删除");
    closeButton = plainButton(L"btnClose", 239, L"关闭");
    auto label = [](int top, const wchar_t* text) {
        auto* t = new ui::CTalvorText();
        t->GetStyle()->name = L"pGroupStatic";
        t->SetAnchor(1 | 2, 15, top, 100, 20);
        t->text = text;
        t->textColor = plat::rgb(200, 210, 235);
        t->textAlign = 1 | 2;
        return t;
    };
    nameEdit = new ui::CTalvorEdit();
    nameEdit->GetStyle()->name = L"userName";
    nameEdit->SetAnchor(1 | 2, 80, 70, 160, 22);
    remember = new ui::CTalvorCheckBox();
    remember->GetStyle()->name = L"m_pChkAllowStrangerMsg";
    remember->SetAnchor(1 | 2, 14, 145, 90, 16);
    remember->SetImages(L"CheckboxCheckNormal", L"CheckboxCheckHover", L"CheckboxCheckDown", L"CheckboxCheckDisable");
    remember->SetUncheckedImages(L"CheckboxUnCheckNormal", L"CheckboxUnCheckHover", L"CheckboxUnCheckDown",
                                 L"CheckboxUnCheckDisable");
    remember->caption = L"记住密码";
    remember->textColorNormal = remember->textColorHover = remember->textColorDown = plat::rgb(200, 210, 235);
    remember->checked = 1;
    accounts = new ui::CTalvorComboBox();
    accounts->comboStyle = plat::CBS_DROPDOWNLIST;  // a choice, not a text
    accounts->GetStyle()->name = L"accounts";
    accounts->SetAnchor(1 | 2, 15, 186, 225, 22);
    // The element type is spelled out because the controls are of different classes and a plain
    // braced list could not settle on one.
    for (ui::CTalvorControlBase* c : std::initializer_list<ui::CTalvorControlBase*>{
             createButton, deleteButton, closeButton, label(72, L"用户名:"), label(108, L"密码:"), nameEdit,
             remember, accounts})
        AddControl(c);
}

bool CAddAccountDlg::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    // Unlike the other controls this edit is a child of the dialog window, so it is made here,
    // where the window exists, and placed beside its label.
    passwordEdit.create(*this, 1027, plat::Rect::fromSize(80, 106, 160, 22), plat::ES_PASSWORD);
    for (ui::CTalvorButtonEx* b : {createButton, deleteButton, closeButton})
        b->clickSignal.connect(this, &CAddAccountDlg::OnButtonClicked);
    // The list is sorted by name.
    std::vector<std::pair<std::wstring, PurpleAccount*>> stored;
    // libpurple hands over the list but not the accounts: each link is freed as the loop moves on,
    // the data is left alone. Only enabled accounts are in it.
    for (GList* l = purple_accounts_get_all_active(); l; l = g_list_delete_link(l, l)) {
        auto* account = static_cast<PurpleAccount*>(l->data);
        stored.emplace_back(plat::text::fromUtf8(purple_account_get_username(account)), account);
    }
    std::stable_sort(stored.begin(), stored.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, account] : stored) {
        const int index = accounts->addString(name);
        // Each row carries its account's pointer, so OnDelete needs no search by name, which could
        // be ambiguous.
        accounts->setItemData(index, reinterpret_cast<std::uintptr_t>(account));
    }
    // Selects the first row, or none (-1) when the list is empty.
    accounts->setCurSel(accounts->count() > 0 ? 0 : -1);
    return true;
}

void CAddAccountDlg::OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == createButton) OnCreate();
    else if (sender == deleteButton) OnDelete();
    else onCancel();
}

// Returns false and leaves the dialog open when a field is empty. The members are filled before
// End, because the caller reads them after the run.
bool CAddAccountDlg::OnCreate() {
    userName = nameEdit->GetText();
    password = passwordEdit.text();
    if (userName.empty()) {
        ShowGeneralMessageBox(nullptr, L"账户", L"请输入用户名", plat::MB_OK);
        return false;
    }
    if (password.empty()) {
        ShowGeneralMessageBox(nullptr, L"账户", L"请输入密码", plat::MB_OK);
        return false;
    }
    rememberPassword = remember->GetCheck();
    End(plat::IDOK);
    return true;
}

// Deletes at once, without waiting for the dialog to be confirmed. The row has to go too, since
// purple_accounts_delete frees the account its pointer refers to.
void CAddAccountDlg::OnDelete() {
    const int sel = accounts->curSel();
    if (sel < 0) return;
    auto* account = reinterpret_cast<PurpleAccount*>(accounts->itemData(sel));
    if (account) purple_accounts_delete(account);
    accounts->deleteString(sel);
    accounts->setCurSel(accounts->count() > 0 ? 0 : -1);
}

void CAddAccountDlg::onCancel() {
    // The check box is missing if the dialog is cancelled before its controls were made.
    rememberPassword = remember ? remember->GetCheck() : 0;
    End(plat::IDCANCEL);
}

// A dialog run by RunModal has to be ended through the glib loop; otherwise the ordinary end
// applies.
void CAddAccountDlg::End(int code) {
    if (modal_) EndGlibModal(*this, code);
    else endDialog(code);
}

// True means that the registration was started, not that it succeeded: the server's answer goes to
// outcome. On false nothing was started and outcome is not called.
bool CreateAndRegisterAccount(const std::wstring& userName, const std::wstring& password, bool remember,
                              RegistrationOutcome outcome) {
    if (userName.empty() || password.empty()) return false;
    PurpleAccount* account = CTalvorAccount::Instance().CreateAccount(userName, password, remember);
    if (account == nullptr) return false;
    // The configured port, as a sign-on gives it.
    ApplyConfiguredPort(account);
    RegisterAccountOnServer(account, std::move(outcome));
    // Enabling can make libpurple sign on when the account's status is online, so it comes after
    // the port is set and the registration begun.
    purple_account_set_enabled(account, kUiId, TRUE);
    return true;
}
