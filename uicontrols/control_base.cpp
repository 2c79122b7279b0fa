/*
 * Implements the control tree: ownership of children and styles, anchored layout, and visible and
 * enabled flags passed down from parent to child. A control keeps its own flag apart from its
 * parent's, and hands the combined result to its children. Windowless controls send repaints up
 * through their parents until a control with a window takes them, while window controls act on
 * their own window and do nothing without a live one. Layout always starts at the parent, whose
 * LayoutChild supplies the area and origin for the child's Move.
 */
#include "control_base.h"

#include "ui/cursor.h"

namespace ui {

// The anchors decide what the four numbers mean. For an extent of 200, margin 10 and size 20, the
// near side alone gives 10 to 30, the far side alone 170 to 190, and neither gives 90 to 110,
// ignoring the margin.
plat::Rect CalcAnchoredRect(const CTalvorStyleBase& s, int width, int height) {
    auto axis = [](bool nearSide, bool farSide, int margin, int size, int extent, int& lo, int& hi) {
        if (nearSide && farSide) {
            lo = margin;
            // With both sides anchored, `size` is the far margin, not a length: extent 200, margin
            // 10 and size 20 give 10 to 180.
            hi = extent - size;
        } else if (nearSide) {
            lo = margin;
            hi = margin + size;
        } else if (farSide) {
            hi = extent - margin;
            lo = hi - size;
        } else {
            // A size larger than the extent overhangs both ends: extent 10 and size 15 give -5 / 2
            // = -2, so the axis runs from -2 to 13.
            lo = (extent - size) / 2;  // truncates toward zero
            hi = lo + size;
        }
    };
    plat::Rect r;
    axis(s.anchor & kAnchorLeft, s.anchor & kAnchorRight, s.m0, s.m2, width, r.left, r.right);
    axis(s.anchor & kAnchorTop, s.anchor & kAnchorBottom, s.m1, s.m3, height, r.top, r.bottom);
    return r;
}

// ---- CTalvorControlBase ------------------------------------------------------------------

CTalvorControlBase::CTalvorControlBase() : children(this) {}

CTalvorControlBase::~CTalvorControlBase() {
    children.DeleteAll();
    delete style;
    style = nullptr;
}

std::intptr_t CTalvorControlBase::GetRootValue() { return parent ? parent->GetRootValue() : 0; }

// Has no early return for an unchanged value: AddControl relies on a repeated true to show the
// child's window and register its tooltip. IsVisible(), not `v`, decides what is passed on.
void CTalvorControlBase::SetVisible(bool v) {
    visible = v ? 1 : 0;
    OnShow(IsVisible());
    children.SetParentVisible(IsVisible());
    if (IsVisible())
        AddToolTip();
    else
        RemoveToolTip();
}

void CTalvorControlBase::SetParentVisible(bool v) {
    // Only the parent's flag changes, so a child hidden by its own flag keeps that setting when
    // the parent reappears.
    parentVisible = v ? 1 : 0;
    OnShow(IsVisible());
    children.SetParentVisible(IsVisible());
    if (IsVisible())
        AddToolTip();
    else
        RemoveToolTip();
}

void CTalvorControlBase::SetEnabled(bool e) {
    // Compares the control's own flag only; a change coming from the parent goes through
    // SetParentEnabled, which has no such test.
    if ((e ? 1 : 0) == enabled) return;
    enabled = e ? 1 : 0;
    OnEnable(IsEnabled());
    children.SetParentEnabled(IsEnabled());
}

void CTalvorControlBase::SetParentEnabled(bool e) {
    parentEnabled = e ? 1 : 0;
    OnEnable(IsEnabled());
    children.SetParentEnabled(IsEnabled());
}

void CTalvorControlBase::CopyFrom(const CTalvorControlBase& src) {
    // Sets the pointer only; the copy is not entered in that parent's child list.
    parent = src.parent;
    visible = src.visible;
    parentVisible = src.parentVisible;
    enabled = src.enabled;
    parentEnabled = src.parentEnabled;
    hitTestable = src.hitTestable;
    rect = src.rect;
    typeName = src.typeName;
    CTalvorStyleBase* mine = GetStyle();
    // GetStyle may have to create the source's style, which is why the const is cast away.
    const CTalvorStyleBase* theirs = const_cast<CTalvorControlBase&>(src).GetStyle();
    if (mine != theirs) {
        mine->name = theirs->name;
        mine->m0 = theirs->m0;
        mine->m1 = theirs->m1;
        mine->m2 = theirs->m2;
        mine->m3 = theirs->m3;
        mine->anchor = theirs->anchor;
    }
    children.CopyFrom(src.children);
}

void CTalvorControlBase::OnChildChecked(CTalvorControlBase* child, int value) {
    // Climbs until an override handles it; at a control without a parent the report ends.
    if (parent) parent->OnChildChecked(child, value);
}

// Replaces the style, so pointers obtained earlier from GetStyle become invalid.
CTalvorStyleBase* CTalvorControlBase::CreateStyle() {
    delete style;
    style = new CTalvorStyleBase(this);
    return style;
}

CToolTipCtrl* CTalvorControlBase::GetToolTipCtrl() { return parent ? parent->GetToolTipCtrl() : nullptr; }

void CTalvorControlBase::UpdateToolTipText(const std::wstring& text) {
    if (CToolTipCtrl* tip = GetToolTipCtrl()) tip->UpdateTipText(this, text);
}

void CTalvorControlBase::SetToolTipText(const std::wstring& text) {
    CToolTipCtrl* tip = GetToolTipCtrl();
    // The update must precede storing the text: the window branch looks at the old style text to
    // tell whether a tooltip was registered.
    if (tip && tip->IsWindow()) UpdateToolTipText(text);
    GetStyle()->tooltip = text;
}

CTalvorStyleBase* CTalvorControlBase::GetStyle() {
    if (!style) CreateStyle();
    return style;
}

// Takes ownership, as the destructor deletes the children. The child must not be in a list
// already, because nothing here detaches it or looks for duplicates.
void CTalvorControlBase::AddControl(CTalvorControlBase* child) {
    if (!child) return;
    children.children.push_back(child);
    // Set before the calls below, since a windowless child reaches its tooltip control and its
    // repaint through the parent.
    child->parent = this;
    if (IsVisible() && child->IsVisible()) child->SetVisible(true);
    LayoutChild(child);
    child->Invalidate(&child->rect, false);
}

void CTalvorControlBase::RemoveControl(CTalvorControlBase* child, bool destroy) {
    auto& list = children.children;
    auto it = std::find(list.begin(), list.end(), child);
    if (!child || it == list.end()) return;
    // Hiding removes the window and tooltip from view while the parent can still be reached. The
    // child's own flag is then put back, so adding it again later shows it as before.
    const int own = child->visible;
    child->SetVisible(false);
    child->RestoreVisibleFlag(own);
    list.erase(std::find(list.begin(), list.end(), child));
    child->parent = nullptr;
    if (children.hovered == child) children.hovered = nullptr;
    child->Invalidate(&child->rect, false);
    // Without `destroy` the child belongs to the caller from here on.
    if (destroy) {
        child->OnHostDestroy();
        delete child;
    }
}

void CTalvorControlBase::RemoveAllControls(bool destroy) {
    if (destroy) {
        // Windows are destroyed across the whole subtree while the control objects still exist;
        // only then are the objects deleted.
        children.OnHostDestroy();
        children.DeleteAll();
        return;
    }
    for (CTalvorControlBase* c : children.children) {
        if (!c) continue;
        const int own = c->visible;
        c->SetVisible(false);
        c->RestoreVisibleFlag(own);
        c->parent = nullptr;
    }
    // The controls stay alive but are no longer listed here, so the caller must hold its own
    // pointers to them.
    children.children.clear();
    children.hovered = nullptr;
}

// Fixes a 16 by 16 size with margins 20 and 9. Anchored left and top, it covers 20 to 36 across
// and 9 to 25 down, relative to the parent.
void CTalvorControlBase::AnchorAsIcon(int flags) {
    CTalvorStyleBase* s = GetStyle();
    s->anchor = flags;
    s->m0 = 20;
    s->m1 = 9;
    s->m2 = 16;
    s->m3 = 16;
    Invalidate(&rect, false);
    if (parent) {
        parent->LayoutChild(this);
        Invalidate(&rect, false);
    }
}

void CTalvorControlBase::SetAnchor(int flags, int m0, int m1, int m2, int m3) {
    CTalvorStyleBase* s = GetStyle();
    s->anchor = flags;
    s->m0 = m0;
    s->m1 = m1;
    s->m2 = m2;
    s->m3 = m3;
    // The old area is invalidated before the layout and the new one after it, or the control would
    // leave its former picture behind.
    Invalidate(&rect, false);
    if (parent) {
        parent->LayoutChild(this);
        Invalidate(&rect, false);
    }
}

// ---- Windowless branch ----------------------------------------------------------------------

void CTalvorWindowlessControl::Invalidate(const plat::Rect* r, bool updateNow) {
    // The rectangle goes up unchanged because windowless rects are already in the coordinates of
    // the window above them. A control without a parent drops the request.
    if (parent) parent->Invalidate(r, updateNow);
}

void CTalvorWindowlessControl::CopyFrom(const CTalvorControlBase& source) {
    CTalvorControlBase::CopyFrom(source);
    if (auto* s = dynamic_cast<const CTalvorWindowlessControl*>(&source)) focused = s->focused;
}

void CTalvorWindowlessControl::LayoutChild(CTalvorControlBase* child) {
    // Children share the window's coordinates, so they are offset by this control's corner. The
    // window branch passes 0, 0 instead, as its children are placed relative to its own window.
    const plat::Point origin = rect.topLeft();
    child->Move(rect.width(), rect.height(), &origin, true);
}

void CTalvorWindowlessControl::KillFocus() {
    if (!focused) return;
    focused = 0;
    Invalidate(&rect, false);
}

void CTalvorWindowlessControl::ForwardToParent(void* data) {
    if (parent) parent->ForwardToParent(data);
}

// A null origin counts as 0, 0. Nothing is repainted here; AddControl and SetAnchor invalidate
// after the layout.
void CTalvorWindowlessControl::Move(int width, int height, const plat::Point* origin, bool) {
    const plat::Point o = origin ? *origin : plat::Point{};
    rect = CalcAnchoredRect(*GetStyle(), width, height).offset(o.x, o.y);
    UpdateToolTipRect();
}

void CTalvorWindowlessControl::OnMouseMove(CTalvorMouseArgs&) {
    const CTalvorStyleBase* s = GetStyle();
    if (s->cursor == 0) return;
    if (HWND w = GetHwnd(); w && w->exists()) w->setCursor(plat::Cursor::standard(s->cursor));
}

void CTalvorWindowlessControl::AddToolTip() {
    const CTalvorStyleBase* s = GetStyle();
    if (s->tooltip.empty() || !IsVisible()) return;
    CToolTipCtrl* tip = GetToolTipCtrl();
    if (!tip || !tip->IsWindow()) return;
    // SetVisible can run again with the same value, so an already registered tool is not added
    // twice.
    if (!tip->HasTool(this)) tip->AddTool(this, rect, s->tooltip);
}

void CTalvorWindowlessControl::RemoveToolTip() {
    if (CToolTipCtrl* tip = GetToolTipCtrl()) tip->DelTool(this);
}

void CTalvorWindowlessControl::UpdateToolTipRect() {
    if (CToolTipCtrl* tip = GetToolTipCtrl()) tip->SetToolRect(this, rect);
}

// ---- Window branch ------------------------------------------------------------------------------

void CTalvorWindowControl::Invalidate(const plat::Rect* r, bool updateNow) {
    if (!HasLiveWindow()) return;
    if (r)
        window->invalidate(*r, updateNow);
    else
        window->invalidate(updateNow);
}

void CTalvorWindowControl::CopyFrom(const CTalvorControlBase& source) {
    CTalvorControlBase::CopyFrom(source);
    // Both controls now refer to one window; CTalvorComboBox::CopyFrom clears the pointer again to
    // get its own.
    if (auto* s = dynamic_cast<const CTalvorWindowControl*>(&source)) window = s->window;
}

void CTalvorWindowControl::OnHostDestroy() {
    if (HasLiveWindow()) window->destroy();
    window = nullptr;
}

void CTalvorWindowControl::LayoutChild(CTalvorControlBase* child) {
    const plat::Point origin{0, 0};
    child->Move(rect.width(), rect.height(), &origin, true);
}

void CTalvorWindowControl::SetFocus() {
    if (HasLiveWindow()) window->setFocus();
}

void CTalvorWindowControl::ForwardToParent(void* data) {
    if (parent) parent->ForwardToParent(data);
}

void CTalvorWindowControl::Move(int width, int height, const plat::Point* origin, bool) {
    // Returns without storing the rectangle, so the first Move after the window is created still
    // sees a difference and places it.
    if (!HasLiveWindow()) return;
    const plat::Point o = origin ? *origin : plat::Point{};
    const plat::Rect r = CalcAnchoredRect(*GetStyle(), width, height).offset(o.x, o.y);
    if (r == rect) return;
    window->move(r, true);
    rect = r;
}

void CTalvorWindowControl::OnEnable(bool e) {
    if (HasLiveWindow()) window->enable(e);
}

void CTalvorWindowControl::OnShow(bool v) {
    // Shows the window without activating it, so a control that appears does not take activation
    // from the user's current window.
    if (HasLiveWindow()) window->show(v ? plat::ShowCommand::ShowNoActivate : plat::ShowCommand::Hide);
}

void CTalvorWindowControl::AddToolTip() {
    const CTalvorStyleBase* s = GetStyle();
    CToolTipCtrl* tip = GetToolTipCtrl();
    if (s->tooltip.empty() || !tip || !tip->IsWindow() || !HasLiveWindow()) return;
    // The tool covers the control's own window, whose events it follows.
    window->setTooltip(0, window->clientRect(), s->tooltip);
}

void CTalvorWindowControl::UpdateToolTipText(const std::wstring& text) {
    // Registered on the control's own window when the style had a text.
    const CTalvorStyleBase* s = PeekStyle();
    if (s && !s->tooltip.empty() && HasLiveWindow()) window->setTooltip(0, window->clientRect(), text);
}

void CTalvorWindowControl::RemoveToolTip() {
    // Tool 0 is the one AddToolTip registers on this window.
    if (HasLiveWindow()) window->removeTooltip(0);
}

}  // namespace ui
