/*
 * Fills and runs two skinned windows: one edits two logging preferences of the chat library and
 * one flag of the current account, the other answers a friend request. In both, OnCreateControls
 * makes the controls, onInitDialog connects the buttons, and a click handler tells the buttons
 * apart by the sender's address. LoadSettings and SetRequest write straight into the controls, so
 * those must exist before either is called. The friend request is answered through the callbacks
 * it carries, and answered_ keeps a second answer from going out.
 */
#include "ui/settings_dialogs.h"

#include <algorithm>

#include <purple.h>

#include "button_ex.h"
#include "combo_box.h"
#include "core/user_ids.h"
#include "dialog_template.h"
#include "edit.h"
#include "purple/account_services.h"
#include "purple/buddy_services.h"
#include "purple/core_setup.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/dialog_parts.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/message.h"
#include "ui/message_box.h"

namespace {

constexpr std::uint32_t WM_NCLBUTTONDBLCLK = 0x00A3;

// The offsets count from the right and bottom edges, so a larger `right` lies further left. Cancel
// at 5 with width 69 reaches to 74, and OK at 82 leaves a gap of 8 between them.
ui::CTalvorButtonEx* button(const wchar_t* name, int right, int bottom, int w, int h, const std::wstring& caption) {
    auto* b = new ui::CTalvorButtonEx(1);
    b->GetStyle()->name = name;
    b->SetAnchor(4 | 8, right, bottom, w, h);
    b->caption = caption;
    b->textColorNormal = b->textColorHover = b->textColorDown = plat::rgb(255, 255, 255);
    return b;
}

ui::CTalvorCheckBox* checkBox(const wchar_t* name, int top, const std::wstring& text) {
    auto* c = new ui::CTalvorCheckBox();
    c->GetStyle()->name = name;
    c->SetAnchor(1 | 2 | 4, 20, top, 20, 16);
    c->SetImages(L"CheckboxCheckNormal", L"CheckboxCheckHover", L"CheckboxCheckDown", L"CheckboxCheckDisable");
    c->SetUncheckedImages(L"CheckboxUnCheckNormal", L"CheckboxUnCheckHover", L"CheckboxUnCheckDown",
                          L"CheckboxUnCheckDisable");
    c->caption = text;
    c->textColorNormal = c->textColorHover = c->textColorDown = plat::rgb(220, 228, 245);
    return c;
}

}  // namespace

// ---- Settings --------------------------------------------------------------------------

CSystemSettingDlg::CSystemSettingDlg() : ui::CTalvorDialog(imui::RegisteredDialog(kTemplateId, {{190, 90}, L"系统设置", 0}), nullptr) {}
CSystemSettingDlg::~CSystemSettingDlg() { destroy(); }

// The template is registered again only if the lookup fails, so a second Create does not register
// the same id twice.
bool CSystemSettingDlg::Create() {
    if (!ui::FindDialogTemplate(kTemplateId)) ui::RegisterDialogTemplate(kTemplateId, {{190, 90}, L"系统设置", 0});
    return ui::CTalvorDialog::Create();
}

void CSystemSettingDlg::OnCreateControls() {
    cancelButton = button(L"pBtnCancel", 5, 4, 69, 24, L"取消");
    okButton = button(L"pBtnOK", 82, 4, 69, 24, L"确定");
    strangerBox = checkBox(L"m_pChkAllowStrangerMsg", 55, L"允许接收陌生人消息");
    historyBox = checkBox(L"logim", 80, L"保存所有历史记录");
    systemLogBox = checkBox(L"m_pChkAllowStrangerMsg", 95, L"打开系统日志");
    debugButton = button(L"pBtnDebug", 165, 5, 100, 22, L"Debug Window");
    for (ui::CTalvorControlBase* c : std::initializer_list<ui::CTalvorControlBase*>{
             cancelButton, okButton, strangerBox, historyBox, systemLogBox, debugButton})
        AddControl(c);
    // Both stay hidden until the double clicks in handleMessage show them. The hidden system-log
    // box is still loaded and saved with the others, so its preference survives an OK by a user
    // who never sees it.
    systemLogBox->SetVisible(false);
    debugButton->SetVisible(false);
}

// The loop dereferences the button pointers, so OnCreateControls must have run by the time the
// base call returns.
bool CSystemSettingDlg::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    for (ui::CTalvorButtonEx* b : {okButton, cancelButton, debugButton})
        b->clickSignal.connect(this, &CSystemSettingDlg::OnButtonClicked);
    return true;
}

// Any sender other than OK or the debug button counts as cancel: the window closes and nothing is
// saved.
void CSystemSettingDlg::OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == okButton) ApplySettings();
    else if (sender == debugButton) ShowDebugWindow();
    else destroy();
}

void CSystemSettingDlg::LoadSettings() {
    // The two logging preferences belong to the chat library, not to the
    // account: they are shown also without one, so that "确定" keeps them.
    systemLogBox->SetCheck(purple_prefs_get_bool("/purple/logging/log_system"));
    historyBox->SetCheck(purple_prefs_get_bool("/purple/logging/log_ims"));
    PurpleAccount* account = GetCurrentAccount();
    // Without an account both boxes are greyed out, and the stranger box keeps the check state it
    // had, as there is no account to read it from.
    strangerBox->SetEnabled(account != nullptr);
    historyBox->SetEnabled(account != nullptr);
    if (account == nullptr) return;
    // TRUE is the default for an account that never stored this flag, so the box then shows
    // strangers as allowed.
    strangerBox->SetCheck(purple_account_get_bool(account, "allow_stranger_message", TRUE));
}

// The logging preferences are written in every case, the stranger flag only while there is a
// current account. The window closes last, through the WM_CLOSE branch of handleMessage, because
// the boxes are read until then.
void CSystemSettingDlg::ApplySettings() {
    purple_prefs_set_bool("/purple/logging/log_system", systemLogBox->GetCheck() != 0);
    purple_prefs_set_bool("/purple/logging/log_ims", historyBox->GetCheck() != 0);
    if (PurpleAccount* account = GetCurrentAccount())
        purple_account_set_bool(account, "allow_stranger_message", strangerBox->GetCheck() != 0);
    plat::send(handle(), plat::WM_CLOSE);
}

// The double-click branches only reveal controls and then let the base class handle the message as
// well. WM_CLOSE ends here and does not reach the base.
plat::LResult CSystemSettingDlg::handleMessage(plat::Message& m) {
    if (m.id == plat::WM_LBUTTONDBLCLK) {
        // Client coordinates: the corner is the 5 by 5 area at the top left of the client area,
        // and it reveals only the system-log box.
        const plat::Point p = plat::pointFromLParam(m.lparam);
        if (p.x < 5 && p.y < 5) systemLogBox->SetVisible(true);
    } else if (m.id == WM_NCLBUTTONDBLCLK) {
        // Non-client mouse messages carry screen coordinates, hence the subtraction of the window
        // rectangle. With the window's left at 100 and its bottom at 500, a double click at (105,
        // 495) gives 5 and 5, both under 10, and shows both controls.
        const plat::Point p = plat::pointFromLParam(m.lparam);
        const plat::Rect w = windowRect();
        if (p.x - w.left < 10 && w.bottom - p.y < 10) {
            systemLogBox->SetVisible(true);
            debugButton->SetVisible(true);
        }
    } else if (m.id == plat::WM_CLOSE) {
        destroy();
        return 0;
    }
    return ui::CTalvorDialog::handleMessage(m);
}

// ---- Friend request --------------------------------------------------------------------

CValidateMsgDlg::CValidateMsgDlg(plat::Handle mainWindow)
    : ui::CTalvorDialog(imui::RegisteredDialog(kTemplateId, {{190, 120}, L"验证消息", 0}), nullptr), mainWindow_(mainWindow) {}

CValidateMsgDlg::~CValidateMsgDlg() {
    // A request never answered is denied, so the chat library hears once.
    if (!answered_ && request_.deny) request_.deny();
    destroy();
}

bool CValidateMsgDlg::Create() {
    if (!ui::FindDialogTemplate(kTemplateId)) ui::RegisterDialogTemplate(kTemplateId, {{190, 120}, L"验证消息", 0});
    return ui::CTalvorDialog::Create();
}

void CValidateMsgDlg::OnCreateControls() {
    question = new ui::CTalvorText();
    question->GetStyle()->name = L"CValidateMsgDlg::m_pStaticValidateMsg";
    question->SetAnchor(1 | 2 | 4, 20, 45, 10, 40);
    question->textColor = plat::rgb(220, 228, 245);
    question->textAlign = 1 | 2;
    question->partialLines = 1;
    AddControl(question);
    auto* groupLabel = new ui::CTalvorText();
    groupLabel->GetStyle()->name = L"CValidateMsgDlg::pGroupStatic";
    groupLabel->SetAnchor(1 | 2, 20, 80, 80, 20);
    groupLabel->text = L"分   组:";
    groupLabel->textColor = plat::rgb(220, 228, 245);
    groupLabel->textAlign = 1 | 2;
    AddControl(groupLabel);
    groups = new ui::CTalvorComboBox();
    groups->GetStyle()->name = L"CValidateMsgDlg::m_pCmbGroups";
    groups->SetAnchor(1 | 2, 80, 75, 150, 22);
    AddControl(groups);
    message = new ui::CTalvorEdit();
    message->GetStyle()->name = L"CValidateMsgDlg::m_pValidateMsgEdit";
    message->SetAnchor(1 | 2 | 4, 20, 102, 20, 45);
    // Read-only, because the field shows the requester's own words, which SetRequest fills in.
    message->readOnly = 1;
    message->multiLine = 1;
    message->textLimit = 200;
    message->borderColor = 0xDFC5B9;
    AddControl(message);
    denyButton = button(L"CValidateMsgDlg::m_pBtnCancel", 10, 5, 70, 22, L"拒绝");
    acceptButton = button(L"CValidateMsgDlg::m_pBtnOk", 85, 5, 70, 22, L"同意");
    AddControl(denyButton);
    AddControl(acceptButton);
}

bool CValidateMsgDlg::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    acceptButton->clickSignal.connect(this, &CValidateMsgDlg::OnButtonClicked);
    denyButton->clickSignal.connect(this, &CValidateMsgDlg::OnButtonClicked);
    groups->resetContent();
    std::vector<std::wstring> names;
    // With no buddy list loaded, the names stay empty and so does the combo box.
    if (purple_get_blist() != nullptr) CollectGroupNames(names);
    // The index found in `names` is passed to setCurSel, so both lists must have the same order;
    // otherwise another group would be preselected.
    std::sort(names.begin(), names.end());  // the combo box sorts its entries
    int pick = -1;
    for (std::size_t i = 0; i < names.size(); ++i) {
        groups->addString(names[i]);
        // rfind from position 0 is a prefix test, and the first match wins. For the sorted names
        // "同事", "我的好友" the pick is 1.
        if (pick < 0 && names[i].rfind(L"我的好友", 0) == 0) pick = static_cast<int>(i);
    }
    // Without a match the first group is selected; with no groups at all the index stays -1, which
    // leaves nothing selected.
    groups->setCurSel(pick < 0 && !names.empty() ? 0 : pick);
    return true;
}

void CValidateMsgDlg::OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == acceptButton) OnAccept();
    else OnDeny();
}

// Keeps a copy of the request with its callbacks. A request without an account is stored too, but
// the texts are left as they were.
void CValidateMsgDlg::SetRequest(const FriendRequest& request) {
    request_ = request;
    if (request_.account == nullptr) return;
    const std::wstring who = JidToUserNameW(plat::text::fromUtf8(request_.userUtf8));
    const std::wstring me = JidToUserNameW(plat::text::fromUtf8(purple_account_get_username(request_.account)));
    question->SetText(who + L"想要将您(" + me + L")添加为好友, 是否同意?");
    message->SetText(plat::text::fromUtf8(request_.messageUtf8));
}

std::wstring CValidateMsgDlg::Question() const { return question ? question->text : std::wstring(); }

// An empty group returns before answered_ is set, so the user can pick a group and press the
// button again.
void CValidateMsgDlg::OnAccept() {
    if (answered_) return;
    const std::wstring group = groups->windowText();
    if (group.empty()) {
        ShowGeneralMessageBox(nullptr, L"错误", L"请选择好友分组!", plat::MB_OK);
        return;
    }
    // Set before the callback runs, so that a close or a second click arriving meanwhile, or the
    // destructor, does not answer again.
    answered_ = true;
    if (request_.accept) request_.accept();
    const std::wstring user = plat::text::fromUtf8(request_.userUtf8);
    // Must come before Finish, which empties request_ and with it the user id read here.
    AddBuddyToGroup(plat::text::toUtf8(group), request_.userUtf8, plat::text::toUtf8(JidToUserNameW(user)), "");
    Finish();
}

// Reached from the deny button, from WM_CLOSE and from onCancel; after the first answer the others
// return at once.
void CValidateMsgDlg::OnDeny() {
    if (answered_) return;
    answered_ = true;
    if (request_.deny) request_.deny();
    Finish();
}

// Emptying the request drops its callbacks, so the destructor finds none to call. The message is
// posted, not sent, because the caller is still running inside a method of this object.
void CValidateMsgDlg::Finish() {
    request_ = FriendRequest{};
    destroy();
    // The main window deletes this window's object later.
    if (mainWindow_) plat::post(mainWindow_, UM_DESTROYTOOLWINDOW, reinterpret_cast<plat::WParam>(this), 0);
}

plat::LResult CValidateMsgDlg::handleMessage(plat::Message& m) {
    if (m.id == plat::WM_CLOSE) {
        // Closing the window counts as a refusal, so the requester is not left without an answer.
        OnDeny();
        return 0;
    }
    return ui::CTalvorDialog::handleMessage(m);
}
