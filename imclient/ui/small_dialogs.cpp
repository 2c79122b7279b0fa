/*
 * Runs a rename prompt and a debug window. The prompt works in a nested loop: RunModal starts it,
 * OK or Cancel ends it with 1 or 2, and the checked name is left in name_ for the caller. The
 * debug window is modeless, appends log lines and passes typed text unchanged to the protocol
 * plugin of the first connection. It deletes itself after closing, so it must be allocated with
 * new and reached through the slot, which is nulled on close.
 */
#include "ui/small_dialogs.h"

#include <purple.h>

#include "app/glib_modal.h"
#include "button_ex.h"
#include "dialog_template.h"
#include "edit.h"
#include "net/ui_dispatcher.h"
#include "text/text.h"
#include "text_label.h"
#include "ui/dialog_parts.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "ui_messages.h"

// ---- Rename ----------------------------------------------------------------------------

CRenameDlg::CRenameDlg(std::wstring name, bool groupMode, plat::Window* parent)
    : ui::CTalvorDialog(imui::RegisteredDialog(kTemplateId, {{170, 80}, L"重命名", 0}), parent), name_(std::move(name)),
      groupMode_(groupMode) {}

CRenameDlg::~CRenameDlg() { destroy(); }

int CRenameDlg::RunModal() {
    // Must be set before the loop starts: onOK and onCancel end the loop only when they see it.
    modal_ = true;
    return RunGlibModal(parentWindow, kTemplateId, *this);
}

void CRenameDlg::OnCreateControls() {
    auto* label = new ui::CTalvorText();
    label->GetStyle()->name = L"CRenameDlg::pGroupStatic";
    label->SetAnchor(1 | 2 | 4, 20, 45, 10, 20);
    label->text = groupMode_ ? L"重命名:" : L"修改别名:";
    label->textColor = plat::rgb(200, 210, 235);
    label->textAlign = 1 | 2;
    AddControl(label);
    edit = new ui::CTalvorEdit();
    edit->GetStyle()->name = L"CRenameDlg::m_pEdGroupName";
    edit->SetAnchor(1 | 2 | 4, 20, 70, 20, 20);
    edit->textLimit = 64;
    edit->borderColor = plat::rgb(166, 173, 193);
    edit->textCache = name_;
    AddControl(edit);
    auto button = [](const wchar_t* n, int right, const wchar_t* caption) {
        auto* b = new ui::CTalvorButtonEx(1);
        b->GetStyle()->name = n;
        b->SetAnchor(4 | 8, right, 4, 69, 24);
        b->caption = caption;
        b->textColorNormal = b->textColorHover = b->textColorDown = plat::rgb(255, 255, 255);
        return b;
    };
    cancelButton = button(L"CRenameDlg::pBtnCancel", 5, L"取消");
    okButton = button(L"CRenameDlg::pBtnOK", 82, L"确定");
    AddControl(cancelButton);
    AddControl(okButton);
}

bool CRenameDlg::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    setCaption(groupMode_ ? L"重命名" : L"修改别名");
    okButton->clickSignal.connect(this, &CRenameDlg::OnButtonClicked);
    cancelButton->clickSignal.connect(this, &CRenameDlg::OnButtonClicked);
    return true;
}

void CRenameDlg::OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == okButton) onOK();
    else onCancel();
}

// Judges the trimmed text and stores it in name_ only when every check passes, so a refused entry
// leaves the earlier name in place. Before the edit exists, it checks name_ itself.
bool CRenameDlg::CheckName() {
    std::wstring text = edit ? edit->GetText() : name_;
    const auto first = text.find_first_not_of(L' ');
    // Trims spaces only, not tabs. For "  ab " the first non-space is at 2 and the last at 3, so
    // substr(2, 2) gives "ab". Text made of spaces alone becomes empty.
    text = first == std::wstring::npos ? std::wstring() : text.substr(first, text.find_last_not_of(L' ') - first + 1);
    // An empty alias passes; only a group must have a name.
    if (groupMode_ && text.empty()) {
        ShowGeneralMessageBox(nullptr, L"提示", L"重命名不能为空, 请重新输入!", plat::MB_OK);
        return false;
    }
    if (text.find_first_of(L"&$|") != std::wstring::npos) {
        ShowGeneralMessageBox(nullptr, L"错误", L"组名中不能包含如下字符:\n &, $, |", plat::MB_OK);
        return false;
    }
    name_ = text;
    return true;
}

// A failed check returns without ending the loop, so the dialog stays open for another try.
void CRenameDlg::onOK() {
    if (!CheckName()) return;
    if (modal_) EndGlibModal(*this, 1);
}

void CRenameDlg::onCancel() {
    if (modal_) EndGlibModal(*this, 2);
    else destroy();
}

// ---- Debug window ----------------------------------------------------------------------

CDebugDlg::CDebugDlg(CDebugDlg** slot) : slot_(slot) {}

CDebugDlg::~CDebugDlg() { destroy(); }

bool CDebugDlg::Create() {
    return createModeless(nullptr, plat::Rect::fromSize(80, 80, 640, 480), L"debug");
}

bool CDebugDlg::onInitDialog() {
    // The sizes here are placeholders; Layout sets the real ones below.
    log_.create(*this, IDC_LOG, plat::Rect::fromSize(0, 0, 10, 10));
    log_.setReadOnly(true);
    input_.create(*this, IDC_INPUT, plat::Rect::fromSize(0, 0, 10, 10), plat::ES_MULTILINE);
    clear_.create(*this, IDC_CLEAR, plat::Rect::fromSize(0, 0, 73, 20));
    clear_.setText(L"Clear");
    send_.create(*this, IDC_SEND, plat::Rect::fromSize(0, 0, 73, 20));
    send_.setText(L"Send");
    const plat::Rect c = clientRect();
    // Called by hand because Layout ignores a WM_SIZE that arrives before the log control exists.
    Layout(c.width(), c.height());
    return true;
}

// The log fills the top, and the input and both buttons keep fixed distances from the bottom. For
// a client area of 640 by 480 the log is 640 by 367, the input 533 by 85 at (1, 393), Clear sits
// at (14, 371) and Send at (544, 416). The max calls keep widths and heights from going negative
// in a tiny window.
void CDebugDlg::Layout(int w, int h) {
    if (!log_.exists()) return;
    log_.move(plat::Rect::fromSize(0, 0, w, std::max(0, h - 113)));
    input_.move(plat::Rect::fromSize(1, h - 87, std::max(0, w - 107), 85));
    clear_.move(plat::Rect::fromSize(14, h - 109, 73, 20));
    send_.move(plat::Rect::fromSize(w - 96, h - 64, 73, 20));
}

void CDebugDlg::AppendLine(const std::string& lineUtf8) {
    if (!log_.exists()) return;
    const auto [start, end] = log_.getSel();
    // Taken before the append, because the text grows afterwards. With 100 characters, a selection
    // ending at 100 follows the new line, while one ending at 40 is put back.
    const bool following = end >= log_.length();
    log_.appendText(plat::text::fromUtf8(lineUtf8) + L"\n");
    if (following) {
        log_.setSel(log_.length(), -1);
        log_.scrollToEnd();
    } else {
        // The user reads older lines: the view stays where it was.
        log_.setSel(start, end);
    }
}

void CDebugDlg::OnSend() {
    // The text is taken and the box emptied before anything else, so the user can type the next
    // line whether or not this one can be sent.
    const std::wstring text = input_.text();
    input_.setText(L"");
    input_.setFocus();
    if (text.empty()) return;
    GList* connections = purple_connections_get_all();
    if (connections == nullptr) return;
    // The head of the connection list is used, so with several accounts online the text goes to
    // the first.
    auto* gc = static_cast<PurpleConnection*>(connections->data);
    PurplePlugin* prpl = purple_connection_get_prpl(gc);
    PurplePluginProtocolInfo* info = prpl ? PURPLE_PLUGIN_PROTOCOL_INFO(prpl) : nullptr;
    // Not every protocol plugin offers raw sending; without it the text is dropped.
    if (info == nullptr || info->send_raw == nullptr) return;
    const std::string utf8 = plat::text::toUtf8(text);
    // The length counts UTF-8 bytes, not characters: "é" counts as 2. No line ending is added.
    info->send_raw(gc, utf8.c_str(), static_cast<int>(utf8.size()));
}

void CDebugDlg::onCancel() {
    purple_prefs_set_bool("/talvor/debug/enabled", FALSE);
    // Cleared before destroy, so code that looks the window up through the slot does not find one
    // that is being torn down.
    if (slot_) *slot_ = nullptr;
    destroy();
    // The object goes after this message, on a later turn of the loop.
    utils::CAsyncFuncWndDispatcherImpl::Instance().Post([this] { delete this; });
}

plat::LResult CDebugDlg::handleMessage(plat::Message& m) {
    switch (m.id) {
        // The low word of lparam is the new client width, the high word the height. The base class
        // gets the message as well.
        case plat::WM_SIZE: Layout(plat::loWord(m.lparam), plat::hiWord(m.lparam)); break;
        case ui::WM_HELP: return 1;
        case plat::WM_COMMAND:
            // WM_COMMAND packs the notification code in the high word of wparam and the control id
            // in the low word, so both are tested to single out a click.
            if (plat::hiWord(m.wparam) == plat::BN_CLICKED && plat::loWord(m.wparam) == IDC_CLEAR) {
                log_.clear();
                return 0;
            }
            if (plat::hiWord(m.wparam) == plat::BN_CLICKED && plat::loWord(m.wparam) == IDC_SEND) {
                OnSend();
                return 0;
            }
            break;
        default: break;
    }
    return plat::Dialog::handleMessage(m);
}
