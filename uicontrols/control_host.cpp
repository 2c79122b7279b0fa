/*
 * Runs a child window that is both the platform window and the control at the root of its tree.
 * Each message is offered to mouse routing, then command routing, then the frameless answers; what
 * none of them takes reaches the switch, which ties creation, sizing, painting and destruction to
 * the child list.
 */
#include "control_host.h"

#include "control_timers.h"
#include "ui_messages.h"

namespace ui {

CTalvorControlHost::CTalvorControlHost() { typeName = L"TALVOR_CONTROL_HOST"; }

CTalvorControlHost::~CTalvorControlHost() {
    // Destroying the window first lets WM_DESTROY still reach this class's handler. The children
    // go here, not in the base destructor, because the tool-tip member would be gone by then.
    destroy();
    ForgetControlTimers(this);
    children.DeleteAll();
}

bool CTalvorControlHost::Create(plat::Window* parentWindow, const plat::Rect& r, const std::wstring& text) {
    return create(parentWindow, r, plat::ws::Child | plat::ws::Visible, text);
}

int CTalvorControlHost::OnCreated() {
    SetHwnd(this);
    return 1;
}

void CTalvorControlHost::OnSize(int cx, int cy) {
    rect = plat::Rect::fromSize(rect.left, rect.top, cx, cy);
    // Children are laid out in client coordinates, so their origin is 0,0 wherever the host sits
    // in its parent.
    const plat::Point origin{0, 0};
    children.OnHostSize(cx, cy, &origin);
    if (plat::Window* p = plat::Window::parent()) OnParentMaximized(p->isMaximized());
    invalidate(false);
}

void CTalvorControlHost::OnPaint() {
    plat::Canvas* g = paintCanvas();
    if (!g) return;
    const plat::Rect client = clientRect();
    if (fillBackground) g->fillRect(client, backgroundColor);
    if (drawBorder) g->frameRect(client, borderColor);
    PaintHost(*this, *this, frame, caption());
}

plat::LResult CTalvorControlHost::handleMessage(plat::Message& m) {
    if (RouteHostMouse(*this, *this, mouseTracking, m) || RouteHostCommand(*this, m)) return 0;
    if (plat::LResult answer = 0; FramelessAnswer(m, answer)) return answer;
    switch (m.id) {
        case plat::WM_CREATE:
            // The tool tip and the window handle must be ready before the children hear of the
            // host.
            tooltip.Create(this);
            SetHwnd(this);
            children.OnHostCreate(this);
            OnCreated();
            return 0;
        case plat::WM_DESTROY: ReleaseHostWindow(*this, tooltip); break;
        case plat::WM_NCHITTEST: {
            const plat::Point p = screenToClient(plat::pointFromLParam(m.lparam));
            return children.HitTest(p) ? plat::HTCLIENT : HTTRANSPARENT;
        }
        case plat::WM_PAINT: OnPaint(); return 0;
        case plat::WM_SIZE: OnSize(plat::loWord(m.lparam), plat::hiWord(m.lparam)); return 0;
        default: break;
    }
    return plat::Window::handleMessage(m);
}

}  // namespace ui
