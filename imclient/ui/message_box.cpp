/*
 * Shows a message box with one or two buttons, either modal or modeless. A modal box lives on the
 * caller's stack and returns the chosen code when its loop ends; a modeless one is owned by a
 * shared list until the user answers. Buttons, Enter, Escape and the close box all end in Choose,
 * which accepts one answer and then takes the path that fits the mode.
 */
#include "ui/message_box.h"

#include <algorithm>
#include <memory>

#include "app/glib_modal.h"
#include "button_ex.h"
#include "net/ui_dispatcher.h"
#include "text_label.h"
#include "ui/dialog_parts.h"
#include "ui/dialogs.h"
#include "ui/message.h"

namespace {

// The open modeless boxes; each leaves the list (and is deleted later,
// outside its own handlers) when it ends.
std::vector<std::unique_ptr<CGeneralMessageBox>>& ModelessMessageBoxes() {
    static std::vector<std::unique_ptr<CGeneralMessageBox>> boxes;
    return boxes;
}

// Called from the box's own handlers, so deleting it here would pull the object away under the
// running code. Ownership moves into a posted empty task, and the box goes when the dispatcher is
// done with it. A shared_ptr is used because a lambda holding a unique_ptr can't be copied.
void ForgetModelessBox(CGeneralMessageBox* box) {
    auto& boxes = ModelessMessageBoxes();
    auto it = std::find_if(boxes.begin(), boxes.end(), [box](const auto& b) { return b.get() == box; });
    if (it == boxes.end()) return;
    std::shared_ptr<CGeneralMessageBox> gone(std::move(*it));
    boxes.erase(it);
    utils::CAsyncFuncWndDispatcherImpl::Instance().Post([gone] {});
}

struct MessageBoxButtonText {
    const wchar_t* caption;
    int code;
};

// The order matters: onOK takes the first entry and onCancel the last, so the confirming button
// has to stay in front. An unknown style gets a single OK.
std::vector<MessageBoxButtonText> MessageBoxButtonsOf(int style) {
    switch (style) {
        case CGeneralMessageBox::kOkCancel:
            return {{L"确定", plat::IDOK}, {L"取消", plat::IDCANCEL}};
        case CGeneralMessageBox::kYesNo:
            return {{L"是", plat::IDYES}, {L"否", plat::IDNO}};
        default:
            return {{L"确定", plat::IDOK}};
    }
}

}  // namespace

CGeneralMessageBox::CGeneralMessageBox(plat::Window* owner, std::wstring caption, std::wstring text,
                                       int style)
    : ui::CTalvorDialog(imui::RegisteredDialog(kTemplateId, {{190, 86}, L"提示", 0}), owner),
      caption_(std::move(caption)),
      text_(std::move(text)),
      style_(style) {}

CGeneralMessageBox::~CGeneralMessageBox() {
    destroy();
}

void CGeneralMessageBox::OnCreateControls() {
    label_ = imui::ImLabel(L"CGeneralMessageBox::m_pText", 1 | 2 | 4 | 8, 20, 42, 20, 44, text_);
    label_->textAlign = 1 | 2;
    AddControl(label_);
    // Buttons at the bottom right, the last one 5 pixels from the edge.
    const std::vector<MessageBoxButtonText> texts = MessageBoxButtonsOf(style_);
    buttons_.clear();
    // Offsets count from the right edge in steps of 77, a 69 pixel button and a gap of 8. Two
    // buttons get 82 and 5, so the first in the list stands on the left; a single one gets 5.
    int right = 5 + 77 * static_cast<int>(texts.size() - 1);
    for (const MessageBoxButtonText& t : texts) {
        ui::CTalvorButtonEx* b =
            imui::ImButton(L"CGeneralMessageBox::pBtn", 4 | 8, right, 6, 69, 24, t.caption);
        AddControl(b);
        buttons_.emplace_back(b, t.code);
        right -= 77;
    }
}

bool CGeneralMessageBox::onInitDialog() {
    ui::CTalvorDialog::onInitDialog();
    setCaption(caption_);
    for (const auto& [button, code] : buttons_)
        button->clickSignal.connect(this, &CGeneralMessageBox::OnButtonClicked);
    return true;
}

void CGeneralMessageBox::OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs&) {
    for (const auto& [button, code] : buttons_)
        if (button == sender) Choose(code);
}

void CGeneralMessageBox::Choose(int code) {
    // The first answer counts. A second click or a close that arrives while the box is ending is
    // ignored, so the box isn't ended or removed twice.
    if (result_ != 0) return;
    result_ = code;
    if (modal_) {
        EndGlibModal(*this, code);
        return;
    }
    hide();
    ForgetModelessBox(this);
}

void CGeneralMessageBox::onOK() {
    // Before the buttons exist there is no code to take, so plain OK is the answer.
    Choose(buttons_.empty() ? plat::IDOK : buttons_.front().second);
}

// Escape and the close box: Cancel or No where the box has it, else OK.
void CGeneralMessageBox::onCancel() {
    Choose(buttons_.size() > 1 ? buttons_.back().second : plat::IDOK);
}

int CGeneralMessageBox::RunModal() {
    // Set before the loop starts, because Choose decides by it whether to end the loop or to hide
    // the box and drop it from the list.
    modal_ = true;
    return RunGlibModal(parentWindow, kTemplateId, *this);
}

bool CGeneralMessageBox::ShowModeless() {
    if (!Create()) return false;
    imui::CentreOnDesktop(*this);
    show();
    bringToFront();
    return true;
}

int ShowGeneralMessageBox(plat::Window* owner, const std::wstring& caption, const std::wstring& text,
                          int style) {
    if (owner == nullptr) {
        // The window that has the keyboard, up to its top level.
        owner = plat::Window::fromHandle(plat::Window::focus());
        while (owner && owner->parent() && (owner->style() & plat::ws::Child)) owner = owner->parent();
    }
    // An installed answerer replies in place of the box, and no window is created.
    if (const auto answerer = plat::messageBoxAnswerer())
        return answerer(plat::MessageBoxInfo{owner ? owner->handle() : 0, text, caption,
                                             static_cast<std::uint32_t>(style)});
    CGeneralMessageBox box(owner, caption, text, style);
    return box.RunModal();
}

void ShowMessageBoxModeless(const std::wstring& caption, const std::wstring& text) {
    auto box = std::make_unique<CGeneralMessageBox>(nullptr, caption, text, CGeneralMessageBox::kOk);
    // A box that could not be created never enters the list and is deleted on return.
    if (!box->ShowModeless()) return;
    ModelessMessageBoxes().push_back(std::move(box));
}

void ShowUniqueMessageBox(const std::wstring& text) {
    for (const auto& box : ModelessMessageBoxes())
        if (box->Text() == text) return;
    ShowMessageBoxModeless(L"提示", text);
}

// The pointers are borrowed: each is valid only until its box is answered and the posted deletion
// has run.
std::vector<CGeneralMessageBox*> OpenModelessMessageBoxes() {
    std::vector<CGeneralMessageBox*> out;
    for (const auto& box : ModelessMessageBoxes()) out.push_back(box.get());
    return out;
}
