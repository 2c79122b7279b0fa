/*
 * Lets the user edit a list item's text in a small edit window laid over it. StartEdit opens the
 * window and takes mouse capture and focus; keys, outside clicks and focus loss then all end in
 * EndEdit, which reports once and destroys the window. WM_DESTROY in turn schedules the deletion
 * of the object, so callers must not keep the pointer.
 */
#include "list_item_editor.h"

#include "ui/application.h"
#include "ui/controls/list_box.h"
#include "ui/message_ids.h"

namespace shell {

CLBEditorWnd::CLBEditorWnd(plat::ListBox* listBox, Callback callback)
    : list_(listBox), callback_(std::move(callback)) {}

CLBEditorWnd::~CLBEditorWnd() { destroy(); }

bool CLBEditorWnd::StartEdit(int index, const std::wstring& text) {
    if (!list_ || index < 0 || index >= list_->count()) {
        delete this;
        return false;
    }
    index_ = index;
    plat::Rect r = list_->itemRect(index);
    r = {r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
    if (!create(*list_, 1, r)) {
        delete this;
        return false;
    }
    setLimitText(kMaxChars);
    setText(text.substr(0, kMaxChars));
    setFont(plat::Font{L"宋体", 14, 500});
    setTextMargins(5, 3, 5, 3);
    show();
    // Capture brings clicks outside the editor to this window, which the WM_LBUTTONDOWN case
    // relies on to end the edit.
    setCapture();
    setFocus();
    setSel(static_cast<int>(this->text().size()), static_cast<int>(this->text().size()));
    return true;
}

void CLBEditorWnd::EndEdit(int accepted) {
    if (done_) return;
    // Set before anything else, because releasing the capture, the callback or destroy can cause a
    // focus loss that calls EndEdit(1) again. Without it an Escape could be followed by a second
    // report as accepted.
    done_ = true;
    if (plat::Window::capture() == handle()) plat::Window::releaseCapture();
    const std::wstring finalText = text();
    // An empty callback is a caller's fault, as calling an empty function object is.
    if (!callback_) throw std::bad_function_call();
    callback_(finalText, accepted);
    destroy();
}

// Deletion is posted, not done at once: WM_DESTROY arrives inside handleMessage, which still
// passes the message to the base class on this object.
void CLBEditorWnd::DeleteLater() {
    if (deleting_) return;
    deleting_ = true;
    plat::Application::postTask([this] { delete this; });
}

plat::LResult CLBEditorWnd::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_KEYDOWN:
            switch (static_cast<int>(m.wparam)) {
                case plat::VK_RETURN:
                case plat::VK_TAB:
                    EndEdit(1);
                    return 0;
                case plat::VK_ESCAPE:
                    EndEdit(0);
                    return 0;
                default:
                    break;
            }
            break;
        case plat::WM_LBUTTONDOWN: {
            const plat::Point p = plat::pointFromLParam(m.lparam);
            if (clientRect().contains(p)) break;
            // Captured: the click was meant for whatever lies under it.
            const plat::Point screen = clientToScreen(p);
            EndEdit(1);
            if (plat::Window* under = plat::Window::atScreenPoint(screen))
                plat::post(under->handle(), plat::WM_LBUTTONDOWN, m.wparam,
                           plat::pointToLParam(under->screenToClient(screen)));
            return 0;
        }
        case plat::WM_KILLFOCUS:
            EndEdit(1);
            break;
        case plat::WM_DESTROY:
            DeleteLater();
            break;
        default:
            break;
    }
    return plat::Edit::handleMessage(m);
}

}  // namespace shell
