/*
 * Runs the life of a borderless window that hosts windowless controls. Create drops the old window
 * and controls, calls the hooks around OnHostCreate and leaves the new window hidden. Messages are
 * offered to the mouse and command routing first; what that does not consume reaches the switch in
 * handleMessage, which attaches and detaches the controls, sizes them and paints them.
 */
#include "popup.h"

#include "host_support.h"
#include "ui/message.h"
#include "ui/message_ids.h"

namespace ui {

CTalvorPopup::CTalvorPopup() { typeName = L"POPUP"; }

// Destroyed here, while handleMessage still resolves to this class and the children and tooltip
// still exist for WM_DESTROY.
CTalvorPopup::~CTalvorPopup() { destroy(); }

bool CTalvorPopup::Create(const plat::Rect& rect, plat::Window* owner) {
    if (exists()) {
        destroy();
        SetHwnd(nullptr);
    }
    // Set after the old window is gone, because WM_DESTROY clears both owner fields.
    owner_ = owner && owner->exists() ? owner->handle() : 0;
    ownerWindow_ = owner;
    createRect_ = rect;
    RemoveAllControls(true);
    OnPopupCreating();
    OnHostCreate(owner);
    if (!exists()) return false;
    OnPopupCreated();
    hide();
    update();
    return true;
}

void CTalvorPopup::OnHostCreate(HWND host) {
    // Top-level, captionless and without a task-bar entry, owned by the host.
    create(host, createRect_, plat::ws::Popup | plat::ws::Frameless | plat::ws::Tool);
}

void CTalvorPopup::OnSize(int, int cx, int cy) {
    rect = plat::Rect::fromSize(rect.left, rect.top, cx, cy);
    children.OnHostSize(cx, cy, nullptr);
    invalidate(true);
}

void CTalvorPopup::OnPaint() {
    plat::Canvas* g = paintCanvas();
    if (!g) return;
    const plat::Rect client = clientRect();
    if (fill) g->fillRect(client, fillColor);
    // Fill, frame, then controls: a control that reaches the edge paints over the frame.
    if (border) g->frameRect(client, borderColor);
    const plat::Rect clip = paintRect();
    CTalvorPaintArgs args(g, &clip);
    children.Paint(args);
}

plat::LResult CTalvorPopup::handleMessage(plat::Message& m) {
    if (RouteHostMouse(*this, *this, mouseTracking_, m) || RouteHostCommand(*this, m)) return 0;
    switch (m.id) {
        case plat::WM_CREATE:
            SetHwnd(this);
            tooltip_.Create(this);
            children.OnHostCreate(this);
            return 0;
        case plat::WM_DESTROY:
            children.OnHostDestroy();
            SetHwnd(nullptr);
            owner_ = 0;
            ownerWindow_ = nullptr;
            // By now the controls are detached and the owner is cleared, so an override cannot use
            // Owner().
            OnPopupDestroyed();
            tooltip_.DestroyWindow();
            break;
        case plat::WM_ERASEBKGND: return 1;
        case plat::WM_PAINT: OnPaint(); return 0;
        case plat::WM_SIZE: OnSize(static_cast<int>(m.wparam), plat::loWord(m.lparam), plat::hiWord(m.lparam)); return 0;
        case plat::WM_KILLFOCUS:
            // Posted: the focus change is still under way.
            if (closeOnFocusLoss && exists()) plat::post(handle(), plat::WM_CLOSE);
            return 0;
        default: break;
    }
    return plat::Window::handleMessage(m);
}

}  // namespace ui
