/*
 * Shows a small dialog for a new circle's name and description, checks the name and passes both
 * texts to a replaceable create function. A single slot owns the dialog: showing fills it, and
 * closing empties it in two steps, the window at once and the object through a posted call.
 * Between those steps the slot holds an object whose window is gone, so showing tests for the
 * window and not just for the object.
 */
#include "circle/create_circle.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "button_ex.h"
#include "circle/circle_chat_source.h"
#include "edit.h"
#include "net/ui_dispatcher.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/dialog_parts.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace {

// The one dialog; it lives until its window is gone and the current
// message has been handled.
std::unique_ptr<CCreateCircleDlg>& CreateCircleDialogSlot() {
    static auto* slot = new std::unique_ptr<CCreateCircleDlg>;  // never destroyed, as the window system
    return *slot;
}

}  // namespace

CCreateCircleDlg::CCreateCircleDlg(plat::Window* parent)
    : ui::CTalvorDialog(imui::RegisteredDialog(kTemplateId, {{400, 240}, L"建圈子", 0}), parent) {}

CCreateCircleDlg::~CCreateCircleDlg() { destroy(); }

CCreateCircleDlg* CCreateCircleDlg::Instance() { return CreateCircleDialogSlot().get(); }

// Returned by reference, so an assignment changes where every later OK sends its texts. With an
// empty function, OK with a good name just closes the dialog.
std::function<void(const std::wstring&, const std::wstring&)>& CCreateCircleDlg::CreateFunction() {
    static std::function<void(const std::wstring&, const std::wstring&)> create = [](const std::wstring& name,
                                                                                    const std::wstring& description) {
        RequestCreateCircle(name, description);
    };
    return create;
}

void CCreateCircleDlg::OnCreateControls() {
    AddControl(imui::ImLabel(L"name", 1 | 2, 70, 60, 100, 20, L"圈子名称:"));
    AddControl(imui::ImLabel(L"desc", 1 | 2, 70, 130, 100, 20, L"圈子简介:"));
    name_ = imui::ImEdit(L"CircleInfoDlg::edtCricleName", 1 | 2, 150, 58, 181, 22, false);
    name_->textLimit = kMaxName;
    AddControl(name_);
    description_ = imui::ImEdit(L"CircleInfoDlg::edtCricleDesc", 1 | 2, 150, 128, 181, 62, false);
    description_->multiLine = 1;
    description_->wantReturn = 1;
    description_->textLimit = kMaxDescription;
    AddControl(description_);
    ok_ = imui::ImButton(L"btnOK", 4 | 8, 100, 5, 69, 25, L"确定");
    cancel_ = imui::ImButton(L"btnCancel", 4 | 8, 20, 5, 69, 25, L"取消");
    AddControl(ok_);
    AddControl(cancel_);
}

bool CCreateCircleDlg::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    setCaption(L"建圈子");
    // The buttons must exist by now; OnCreateControls makes them.
    ok_->clickSignal.connect(this, &CCreateCircleDlg::OnButtonClicked);
    cancel_->clickSignal.connect(this, &CCreateCircleDlg::OnButtonClicked);
    return true;
}

void CCreateCircleDlg::OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == ok_) onOK();
    else onCancel();
}

// Reached from the OK button and from the default command. A faulty name keeps the dialog open
// with the description untouched; a good one is handed on and the dialog closes without waiting
// for an answer.
void CCreateCircleDlg::onOK() {
    nameText_ = name_ ? name_->GetText() : std::wstring();
    descriptionText_ = description_ ? description_->GetText() : std::wstring();
    const CircleNameFault fault = FindCircleNameFault(nameText_);
    if (fault != CircleNameFault::kNone) {
        ShowGeneralMessageBox(this, L"圈子", CircleNameFaultText(fault), plat::MB_OK);
        if (fault != CircleNameFault::kEmpty && name_) name_->SetText(L"");
        return;
    }
    if (const auto& create = CreateFunction()) create(nameText_, descriptionText_);
    CloseLater();
}

void CCreateCircleDlg::onCancel() { CloseLater(); }

plat::LResult CCreateCircleDlg::handleMessage(plat::Message& m) {
    // The low word is the command id and the high word the notification code, so a wparam of
    // exactly 1041 counts as OK, while 1041 with another code goes on to the base class.
    if (m.id == plat::WM_COMMAND && plat::loWord(m.wparam) == kDefaultCommand && plat::hiWord(m.wparam) == 0) {
        onOK();
        return 0;
    }
    return ui::CTalvorDialog::handleMessage(m);
}

void CCreateCircleDlg::CloseLater() {
    // The window goes now; the object after the message being handled,
    // which may still be one of its own.
    destroy();
    // The call may run after a new showing has already replaced the object in the slot. The
    // captured pointer is therefore only compared, never followed, and a different dialog in the
    // slot is left alone.
    utils::CAsyncFuncWndDispatcherImpl::Instance().Post([self = this] {
        auto& slot = CreateCircleDialogSlot();
        if (slot.get() == self) slot.reset();
    });
}

// An open dialog is reused with its typed text, and `parent` then has no effect. A new one enters
// the slot only once Create has succeeded, so after a failure the slot stays empty and the result
// is null.
CCreateCircleDlg* ShowCreateCircleDlg(plat::Window* parent) {
    auto& slot = CreateCircleDialogSlot();
    if (slot && !slot->exists()) slot.reset();
    if (!slot) {
        auto dialog = std::make_unique<CCreateCircleDlg>(parent);
        if (!dialog->Create()) return nullptr;
        imui::CentreOnDesktop(*dialog);
        slot = std::move(dialog);
    }
    slot->show();
    slot->bringToFront();
    return slot.get();
}
