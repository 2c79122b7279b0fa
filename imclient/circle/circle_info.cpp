/*
 * Shows a circle's name, owner and description in a dialog and sends a changed description to the
 * circle services. Name and owner are filled from the circle node at once; the description is
 * requested and arrives later through a completion. The apply button doubles as the record of an
 * unsaved change: editing enables it, applying disables it, and closing asks the user while it is
 * enabled. A global pointer owns the dialog, and the masterhand signal reaches it through that
 * pointer.
 */
#include "circle/circle_info.h"

#include <purple.h>

#include "core/user_ids.h"
#include "edit.h"
#include "picture_box.h"
#include "purple/circle_services.h"
#include "purple/talvor_account.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/dialog_parts.h"
#include "ui/message_box.h"

namespace {

std::unique_ptr<CCircleInfoDlg> g_circleInfo;
// Used for its address, as the signal handle. There is one for the program, so the destructor
// drops whatever connection stands under it.
int g_circleInfoSignalHandle;

void onCircleInfoMasterhand(gboolean expert) {
    if (g_circleInfo) g_circleInfo->OnMasterhandChanged(expert != FALSE);
}

}  // namespace

CCircleInfoDlg::CCircleInfoDlg(PurpleCircle* circle)
    : ui::CTalvorDialog(imui::RegisteredDialog(kTemplateId, {{400, 300}, L"圈子设置", 0}), nullptr), circle_(circle) {}

CCircleInfoDlg::~CCircleInfoDlg() {
    purple_signals_disconnect_by_handle(&g_circleInfoSignalHandle);
    destroy();
}

void CCircleInfoDlg::OnCreateControls() {
    auto* picture = new ui::CTalvorPictureBox();
    picture->GetStyle()->name = L"CircleInfoDlg::txtCircleName";
    picture->SetAnchor(1 | 2, 11, 36, 70, 70);
    picture->stretch = 1;
    picture->SetImage(std::wstring(L"FindContact"));
    picture->borderColor = 0xC1AEA6;
    picture->fillColor = 0xF5E3D8;
    picture->border = 1;
    picture->fill = 1;
    AddControl(picture);
    auto* split = new ui::CTalvorPictureBox();
    split->GetStyle()->name = L"CircleInfoDlg::split";
    split->SetAnchor(1 | 2 | 8, 93, 26, 1, 33);
    split->borderColor = 0xC1AEA6;
    split->fillColor = 0xC1AEA6;
    split->fill = 1;
    AddControl(split);
    AddControl(imui::ImLabel(L"CircleInfoDlg::txtCircleName", 1 | 2, 111, 38, 100, 18, L"圈子名称"));
    nameEdit = imui::ImEdit(L"CircleInfoDlg::edtCricleName", 1 | 2, 111, 60, 161, 22, true);
    AddControl(nameEdit);
    AddControl(imui::ImLabel(L"CircleInfoDlg::txtCircleAdmin", 1 | 2, 111, 91, 100, 18, L"圈主"));
    ownerEdit = imui::ImEdit(L"CircleInfoDlg::edtCricleAdmin", 1 | 2, 111, 109, 161, 22, true);
    AddControl(ownerEdit);
    AddControl(imui::ImLabel(L"CircleInfoDlg::txtCircleDesc", 1 | 2, 111, 138, 100, 18, L"圈子描述"));
    descriptionEdit = imui::ImEdit(L"CircleInfoDlg::edtCricleDesc", 1 | 2, 111, 159, 271, 99, false);
    descriptionEdit->multiLine = 1;
    descriptionEdit->wantReturn = 1;
    AddControl(descriptionEdit);
    okButton = imui::ImButton(L"btnOK", 4 | 8, 159, 5, 69, 25, L"确定");
    cancelButton = imui::ImButton(L"btnCancel", 4 | 8, 83, 5, 69, 25, L"取消");
    applyButton = imui::ImButton(L"btnApply", 4 | 8, 5, 5, 69, 25, L"应用");
    for (ui::CTalvorButtonEx* b : {okButton, cancelButton, applyButton}) AddControl(b);
}

bool CCircleInfoDlg::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    nameEdit->SetText(GetCircleNodeName(circle_));
    ownerEdit->SetText(JidLeftOfAt(GetCircleNodeOwner(circle_)));
    // Just the starting state: a later masterhand signal sets it anew.
    descriptionEdit->SetEnabled(IsOwnedCircleNode(circle_));
    applyButton->SetEnabled(false);
    for (ui::CTalvorButtonEx* b : {okButton, cancelButton, applyButton})
        b->clickSignal.connect(this, &CCircleInfoDlg::OnButtonClicked);
    descriptionEdit->textChangedSignal.connect(this, &CCircleInfoDlg::OnDescriptionChanged);
    purple_signal_connect(CTalvorAccount::Instance().Handle(), "talvor-account-got-masterhand",
                          &g_circleInfoSignalHandle, PURPLE_CALLBACK(onCircleInfoMasterhand), nullptr);
    // The reply finds this window only while it lives.
    struct Context {
        // Expires with the dialog object, so the plain pointer beside it is followed only after
        // this test. The exists() test covers the other case: after OK or Cancel the window is
        // gone while the object lives on.
        std::weak_ptr<int> alive;
        CCircleInfoDlg* dialog;
    };
    // The callback deletes both the context and the completion, so it must run exactly once and
    // neither may be used afterwards.
    auto* completion = new RequestCompletion;
    completion->context = new Context{alive_, this};
    completion->callback = [](RequestCompletion* self, CircleReply& reply) {
        auto* context = static_cast<Context*>(self->context);
        if (!context->alive.expired() && context->dialog->exists()) context->dialog->OnInfoReply(reply.items);
        delete context;
        delete self;
    };
    RequestCircleInfo(circle_->ownerJid, circle_->name, completion);
    return true;
}

void CCircleInfoDlg::OnInfoReply(const std::vector<std::string>& items) {
    // A short reply is logged and leaves the box as it was. The item count picks the logged
    // number, so 2 items give 322; with sizes 0 to 3 the index stays inside the table.
    if (items.size() < 4) {
        static const int lines[] = {314, 318, 322, 326};
        g_log("CircleInfoDlg", G_LOG_LEVEL_CRITICAL, "file %s: line %d: assertion `%s' failed", "CircleInfoDlg",
              lines[items.size()], "list");
        return;
    }
    // Text from the server is not an edit by the user: while the flag is set, a change signal from
    // SetText leaves the apply button alone.
    filling_ = true;
    descriptionEdit->SetText(plat::text::fromUtf8(items[3]));
    filling_ = false;
}

void CCircleInfoDlg::OnDescriptionChanged(ui::CEventObject*, ui::CTalvorArgs&) {
    if (!filling_) applyButton->SetEnabled(true);
}

void CCircleInfoDlg::Apply() {
    // A disabled button means nothing was changed, so OK without an edit sends no request.
    if (!applyButton->IsEnabled()) return;
    std::wstring text = descriptionEdit->GetText();
    // Counted in wchar_t units before the conversion: 130 units lose the last two, and the UTF-8
    // form may still be longer than 128 bytes. The box itself keeps the full text.
    if (text.size() > 128) text.resize(128);
    if (IsOwnedCircleNode(circle_)) {
        ModifyCircle(circle_->ownerJid, circle_->name, plat::text::toUtf8(text));
        applyButton->SetEnabled(false);
    }
}

void CCircleInfoDlg::OnMasterhandChanged(bool expert) { descriptionEdit->SetEnabled(expert); }

void CCircleInfoDlg::OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == applyButton) {
        Apply();
    } else if (sender == okButton) {
        // Apply reads the button and the box, so it has to run before destroy.
        Apply();
        destroy();
    } else if (sender == cancelButton) {
        onCancel();
    }
}

void CCircleInfoDlg::onCancel() {
    // Yes applies the change first, No drops it; the window closes either way.
    if (applyButton->IsEnabled() &&
        ShowGeneralMessageBox(this, L"圈子", L"您已经对资料做了修改, 是否保存?", plat::MB_YESNO) == plat::IDYES)
        Apply();
    destroy();
}

void ShowCircleInfo(PurpleCircle* circle) {
    CloseCircleInfo();
    // Null therefore just closes the open window.
    if (circle == nullptr) return;
    g_circleInfo = std::make_unique<CCircleInfoDlg>(circle);
    g_circleInfo->Create();
}

// After OK or Cancel this still returns the object, until the next ShowCircleInfo or
// CloseCircleInfo. Test exists() before treating it as an open window.
CCircleInfoDlg* OpenCircleInfo() { return g_circleInfo.get(); }

void CloseCircleInfo() { g_circleInfo.reset(); }
