/*
 * Lays out a foreign control inside a panel and keeps two skinned bars in step with the control's
 * own scroll state. Changes in the control reach SyncBars through a listener, which lays out again
 * and copies the state to the bars. Input on a bar comes the other way through OnScrollBarMessage,
 * which scrolls the control and reads the result back. Counters and flags keep the two directions
 * from triggering each other, and access to the control is preceded by a check that its window
 * still exists.
 */
#include "scroll_panel.h"

#include "ui/message.h"
#include "ui/message_ids.h"
#include "ui/window.h"

namespace ui {
namespace {

ScrollBarValues ScrollPanelValuesOf(const plat::ScrollBarState& s, int trackPos = -1) {
    return {s.min, s.max, s.page, s.pos, trackPos};
}

// trackPos is not compared: it belongs to a drag in the bar, and the control's state has no
// counterpart.
bool SameScrollPanelValues(const ScrollBarValues& a, const ScrollBarValues& b) {
    return a.min == b.min && a.max == b.max && a.page == b.page && a.pos == b.pos;
}

}  // namespace

CTalvorScrollPanel::CTalvorScrollPanel() {
    typeName = L"PANEL";
}

CTalvorScrollPanel::~CTalvorScrollPanel() {
    if (AttachedAlive()) plat::replaceScrollBars(*attached_, nullptr);
}

// Looks the window up by its handle and compares pointers without dereferencing attached_, which
// may dangle. The comparison also catches a handle that now belongs to another window.
bool CTalvorScrollPanel::AttachedAlive() const {
    return attached_ && attachedHandle_ != 0 && plat::Window::fromHandle(attachedHandle_) == attached_;
}

void CTalvorScrollPanel::AttachWindow(plat::Window* window) {
    // The old control must be dealt with before attached_ is overwritten, as the panel keeps no
    // other pointer to it.
    if (AttachedAlive()) plat::replaceScrollBars(*attached_, nullptr);
    attached_ = window;
    // A window not created yet gets handle 0 and counts as not alive; OnHostCreate then tries
    // again through attachedControl.
    attachedHandle_ = window && window->exists() ? window->handle() : 0;
    if (!AttachedAlive()) return;
    // The control's window may already be gone when the panel goes (its
    // widget, with the listener and its queued reports, is deleted later):
    // a report that comes after the panel finds it gone.
    plat::replaceScrollBars(*attached_, [this, alive = std::weak_ptr<int>(life_)](plat::ScrollBarKind) {
        // The expiry test must come first, since reading reentry_ already touches the panel. A
        // nonzero reentry_ means OnScrollBarMessage is scrolling the control and will update the
        // bar itself.
        if (!alive.expired() && !reentry_) SyncBars();
    });
    LayoutAttached();
}

void CTalvorScrollPanel::OnHostCreate(HWND host) {
    CTalvorPanel::OnHostCreate(host);
    host_ = host;
    if (attachedControl && !AttachedAlive()) AttachWindow(attachedControl->GetHwnd());
    // A bar is as thick as one of the skin's 12 columns: an image 120 pixels wide gives 10.
    // Without an image it is 0, and LayoutAttached keeps the bars hidden.
    thickness_ = barImage ? barImage->width() / 12 : 0;
    if (!host || !host->exists()) return;
    horizontal_.Create(*host, {}, false, kHorizontalBarId);
    vertical_.Create(*host, {}, true, kVerticalBarId);
    for (CTalvorScrollBarEx* bar : {&horizontal_, &vertical_}) {
        bar->SetImage(barImage.get());
        // Needs the image set just before, as the cell size is derived from it.
        bar->CalcCellSize();
        bar->SetMsgHandler(this);
        bar->hide();
    }
    LayoutAttached();
}

void CTalvorScrollPanel::OnHostDestroy() {
    CTalvorPanel::OnHostDestroy();
    // Only the bars' windows go here; the objects are members, and OnHostCreate can create their
    // windows again.
    vertical_.destroy();
    horizontal_.destroy();
    host_ = nullptr;
}

void CTalvorScrollPanel::Move(int width, int height, const plat::Point* origin, bool flag) {
    CTalvorPanel::Move(width, height, origin, flag);
    LayoutAttached();
}

void CTalvorScrollPanel::OnShow(bool visible) {
    CTalvorPanel::OnShow(visible);
    if (AttachedAlive())
        attached_->show(visible ? plat::ShowCommand::ShowNoActivate : plat::ShowCommand::Hide);
    LayoutAttached();
}

// The control fills the panel except where a needed bar stands: the
// vertical one along the right edge, the horizontal one along the bottom.
void CTalvorScrollPanel::LayoutAttached() {
    if (!AttachedAlive()) {
        if (vertical_.exists()) vertical_.hide();
        if (horizontal_.exists()) horizontal_.hide();
        return;
    }
    const plat::ScrollBarState v = plat::scrollBarState(*attached_, plat::ScrollBarKind::Vertical);
    const plat::ScrollBarState h = plat::scrollBarState(*attached_, plat::ScrollBarKind::Horizontal);
    const int t = thickness_;
    plat::Rect area = rect;
    // In a panel of 200 by 100 with thickness 10 and both bars needed, the control gets 190 by 90
    // and the bars end at the corner square of 10 by 10, which neither covers.
    if (v.needed) area.right -= t;
    if (h.needed) area.bottom -= t;
    // A panel thinner than its bars would give a negative size; the control shrinks to nothing at
    // the top left corner instead.
    if (area.isEmpty()) area = {rect.left, rect.top, rect.left, rect.top};
    // Moving only on a real change avoids needless layout work and reports from the control.
    if (attached_->geometryInParent() != area) attached_->move(area, true);
    const bool shown = IsVisible() != 0;
    if (vertical_.exists()) {
        vertical_.move({area.right, area.top, area.right + t, area.bottom});
        vertical_.show(shown && v.needed && t > 0 ? plat::ShowCommand::ShowNoActivate
                                                  : plat::ShowCommand::Hide);
    }
    if (horizontal_.exists()) {
        horizontal_.move({area.left, area.bottom, area.right, area.bottom + t});
        horizontal_.show(shown && h.needed && t > 0 ? plat::ShowCommand::ShowNoActivate
                                                    : plat::ShowCommand::Hide);
    }
}

void CTalvorScrollPanel::SyncBars() {
    if (!AttachedAlive() || syncing_) return;
    // Laying the control out changes its page; what that reports comes
    // back here and is read below.
    syncing_ = true;
    LayoutAttached();
    syncing_ = false;
    // The state is read after the layout, because the new size can change page and range.
    for (auto [kind, bar] : {std::pair{plat::ScrollBarKind::Vertical, &vertical_},
                             std::pair{plat::ScrollBarKind::Horizontal, &horizontal_}}) {
        const plat::ScrollBarState s = plat::scrollBarState(*attached_, kind);
        const ScrollBarValues values = ScrollPanelValuesOf(s);
        // A page of 0 means the control has not measured itself yet.
        if (s.page != 0 && !SameScrollPanelValues(values, bar->GetScrollInfo())) {
            bar->SetScrollInfo(values, true);
            // With range 0 to 99, a page of 100 shows everything and disables the bar; a page of
            // 99 leaves it enabled.
            if (bar->exists()) bar->enable(values.max >= values.page);
        }
    }
}

std::intptr_t CTalvorScrollPanel::OnScrollBarMessage(std::uint32_t message, std::uintptr_t wparam,
                                                     std::intptr_t) {
    if (message != plat::WM_VSCROLL && message != plat::WM_HSCROLL) return 0;
    if (!AttachedAlive()) return 0;
    const bool verticalBar = message == plat::WM_VSCROLL;
    const plat::ScrollBarKind kind =
        verticalBar ? plat::ScrollBarKind::Vertical : plat::ScrollBarKind::Horizontal;
    const int code = plat::loWord(wparam);
    // Keeps the control's reports during the scroll from running SyncBars in the middle of it.
    ++reentry_;
    plat::scrollControl(*attached_, kind, code, plat::hiWord(wparam));
    --reentry_;
    // During a thumb drag the bar keeps its own track position.
    if (code == kScrollThumbTrack) return 1;
    CTalvorScrollBarEx& bar = verticalBar ? vertical_ : horizontal_;
    // Reads back the position the control really took, which may differ from the one asked for.
    // After a thumb release this happens before the bar drops its track position.
    bar.SetScrollInfo(ScrollPanelValuesOf(plat::scrollBarState(*attached_, kind)), true);
    return 0;
}

}  // namespace ui
