/*
 * Asks the user to agree to or deny a request to join a circle, with one window for each
 * combination of owner, circle and requester. A map owns the windows under a key made of those
 * three, and a repeated request finds its window there. Agree and Deny send the answer and then
 * share one ending: the window is destroyed at once and its map entry removed by a posted call. An
 * entry can thus outlive its window for a moment, so lookups also test that the window exists.
 */
#include "circle/join_confirm.h"

#include <map>
#include <memory>

#include "core/user_ids.h"
#include "net/ui_dispatcher.h"
#include "purple/circle_services.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/dialog_parts.h"

namespace {

std::map<std::string, std::unique_ptr<CCircleSubscribConfirm>>& confirmWindows() {
    static std::map<std::string, std::unique_ptr<CCircleSubscribConfirm>> windows;
    return windows;
}

std::string confirmKey(const std::string& requester, const std::string& owner, const std::string& circle) {
    return owner + circle + requester;
}

// An entry whose window is already destroyed counts as not found, though its object may still wait
// for the posted removal.
CCircleSubscribConfirm* FindConfirmByKey(const std::string& key) {
    auto& windows = confirmWindows();
    const auto it = windows.find(key);
    return it != windows.end() && it->second->exists() ? it->second.get() : nullptr;
}

}  // namespace

CCircleSubscribConfirm::CCircleSubscribConfirm(const std::string& requesterJid, const std::string& ownerJid,
                                               const std::string& circleName)
    : ui::CTalvorDialog(imui::RegisteredDialog(kTemplateId, {{300, 140}, L"提示", 0x00020000}), nullptr),
      requester_(requesterJid),
      owner_(ownerJid),
      circle_(circleName),
      key_(confirmKey(requesterJid, ownerJid, circleName)) {}

CCircleSubscribConfirm::~CCircleSubscribConfirm() { destroy(); }

void CCircleSubscribConfirm::OnCreateControls() {
    const std::wstring text = L"\"" + plat::text::fromUtf8(JidToUserName(requester_)) + L"\"请求加入圈子\"" +
                              plat::text::fromUtf8(circle_) + L"\",是否同意？";
    AddControl(imui::ImLabel(L"CircleInfoDlg::txtCircleName", 1 | 2 | 4 | 8, 10, 30, 10, 35, text));
    agreeButton = imui::ImButton(L"btnOK", 4 | 8, 85, 5, 69, 25, L"同意");
    denyButton = imui::ImButton(L"btnCancel", 4 | 8, 10, 5, 69, 25, L"拒绝");
    AddControl(agreeButton);
    AddControl(denyButton);
}

bool CCircleSubscribConfirm::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    agreeButton->clickSignal.connect(this, &CCircleSubscribConfirm::OnButtonClicked);
    denyButton->clickSignal.connect(this, &CCircleSubscribConfirm::OnButtonClicked);
    return true;
}

void CCircleSubscribConfirm::OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == agreeButton) Agree();
    else if (sender == denyButton) Deny();
}

void CCircleSubscribConfirm::Agree() {
    AgreeCircleSubscription(requester_, circle_);
    Finish();
}

void CCircleSubscribConfirm::Deny() {
    DenyCircleSubscription(requester_, circle_);
    Finish();
}

// Also the way out for onCancel, which sends neither an agreement nor a denial.
void CCircleSubscribConfirm::Finish() {
    destroy();
    // The object goes after the current message: its button is still
    // reporting the click.
    const std::string key = key_;
    // Works from a copy of the key, so it never touches an object that may be gone by then, for
    // instance after CloseCircleSubscribeConfirms.
    utils::CAsyncFuncWndDispatcherImpl::Instance().Post([key] {
        auto& windows = confirmWindows();
        const auto it = windows.find(key);
        // The same request may have come again and put a new window under this key before the call
        // ran; that window exists, so its entry stays.
        if (it != windows.end() && !it->second->exists()) windows.erase(it);
    });
}

// Three cases: an open window flashes and nothing else happens; an entry left by a finished window
// is replaced, which destroys the old object; with no entry a new one is added.
void ShowCircleSubscribeConfirm(const std::string& requesterJid, const std::string& ownerJid,
                                const std::string& circleName, const void*, PurpleGroup*) {
    auto& windows = confirmWindows();
    const std::string key = confirmKey(requesterJid, ownerJid, circleName);
    auto it = windows.find(key);
    if (it != windows.end() && it->second->exists()) {
        it->second->flash(true);
        return;
    }
    auto window = std::make_unique<CCircleSubscribConfirm>(requesterJid, ownerJid, circleName);
    CCircleSubscribConfirm* raw = window.get();
    // The map takes ownership before the window is created, and `raw` stays valid because moving
    // the unique_ptr does not move the dialog.
    windows[key] = std::move(window);
    // Minimised and not activated: the owner may be typing elsewhere.
    raw->createModeless(nullptr, plat::Rect::fromSize(100, 100, raw->clientSize.cx, raw->clientSize.cy), raw->title,
                        plat::ws::Frameless | plat::ws::Dialog | plat::ws::Visible | plat::ws::NoActivate);
    raw->show(plat::ShowCommand::Minimize);
    // Flashed once the window system has settled the new window.
    utils::CAsyncFuncWndDispatcherImpl::Instance().Post([key] {
        // Looked up again by key, since the window may have been answered or closed before this
        // call runs.
        if (auto* window = FindConfirmByKey(key)) window->flash(true);
    });
}

CCircleSubscribConfirm* FindCircleSubscribeConfirm(const std::string& requesterJid, const std::string& ownerJid,
                                                   const std::string& circleName) {
    return FindConfirmByKey(confirmKey(requesterJid, ownerJid, circleName));
}

// The destructors take the windows down and no answer is sent for the open requests. Removals
// still posted then find no entry and do nothing.
void CloseCircleSubscribeConfirms() { confirmWindows().clear(); }
