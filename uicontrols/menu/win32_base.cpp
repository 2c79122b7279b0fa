/*
 * Gives each wrapper one platform window and forwards its messages to the wrapper's virtual
 * WindowProc. The dialog layer handles a few messages itself, offers the rest to FilterMessage and
 * passes what that leaves to the default handling. The host object lasts as long as the wrapper,
 * so its window can be destroyed and created again.
 */
#include "menu/win32_base.h"

namespace menu {

class CWin32Base::Host : public plat::Window {
public:
    explicit Host(CWin32Base& owner) : owner_(owner) {}
    ~Host() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_CREATE || detached) return plat::Window::handleMessage(m);
        return owner_.WindowProc(m);
    }
    bool detached = false;  // the wrapper is going: no more forwarding
    plat::LResult base(plat::Message& m) { return plat::Window::handleMessage(m); }

private:
    CWin32Base& owner_;
};

CWin32Base::CWin32Base() : host_(std::make_unique<Host>(*this)) {}

CWin32Base::~CWin32Base() {
    // Needed before the host goes: the derived parts are already destroyed here and WindowProc is
    // pure virtual, so a message sent by the closing window must not be forwarded.
    host_->detached = true;
    host_.reset();
}

plat::Window* CWin32Base::Window() const { return host_.get(); }

bool CWin32Base::HasWindow() const { return host_->exists(); }

void CWin32Base::DestroyWnd() { host_->destroy(); }

bool CWin32Base::CreateWnd(bool activate) {
    std::uint32_t style = plat::ws::Popup | plat::ws::Frameless | plat::ws::Tool | plat::ws::Topmost |
                          plat::ws::Translucent;
    if (!activate) style |= plat::ws::NoActivate;
    // Menu windows are top-level and unowned, so the owner stays enabled
    // while the menu's loop runs.
    if (!host_->create(nullptr, plat::Rect{0, 0, 1, 1}, style, title)) return false;
    // Laid out before it is shown, so the first picture on screen is complete.
    OnCreated();
    host_->show(activate ? plat::ShowCommand::Show : plat::ShowCommand::ShowNoActivate);
    return true;
}

plat::LResult CWin32BaseDlg::WindowProc(plat::Message& m) {
    switch (m.id) {
        case plat::WM_DESTROY: return OnDestroy();
        case plat::WM_KILLFOCUS: return OnKillFocus(m);
        case plat::WM_ERASEBKGND: return 1;
        case plat::WM_TIMER: return OnTimer(m);
        default: break;
    }
    if (FilterMessage(m)) return 0;
    return Window()->defaultHandling(m);
}

void CWin32BaseDlg::Redraw() {
    if (HasWindow()) Window()->invalidate(true);
}

void CWin32BaseDlg::Close() {
    DestroyWnd();
    closed = true;
}

}  // namespace menu
