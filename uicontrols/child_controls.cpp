/*
 * Holds the ordered child list of a control and passes host events, inherited flags, painting and
 * mouse input down to it. Broadcasts walk a copy of the list, so a child may change the list
 * during the call without breaking the loop. Later children are painted over earlier ones, and the
 * mouse methods accordingly pick the last match. `hovered` remembers the child under the pointer
 * between moves and yields the enter and leave calls.
 */
#include <algorithm>
#include <stdexcept>

#include "control_base.h"
#include "control_factory.h"

namespace ui {

std::vector<CTalvorControlBase*> CChildControls::Snapshot() const { return children; }

// Compares pointers without following them, so it can be asked about a control that a handler may
// have deleted.
bool CChildControls::Holds(const CTalvorControlBase* c) const {
    return c && std::find(children.begin(), children.end(), c) != children.end();
}

bool CChildControls::IsCandidate(const CTalvorControlBase* c) const {
    return c && c->IsVisible() && c->IsEnabled() && c->hitTestable;
}

CTalvorControlBase* CChildControls::FindByName(const std::wstring& name) const {
    for (CTalvorControlBase* c : children) {
        // PeekStyle is tested for null, so a child without a style is passed over. The first match
        // among the direct children wins.
        if (c && c->PeekStyle() && c->PeekStyle()->name == name) return c;
    }
    return nullptr;
}

CTalvorControlBase* CChildControls::GetAt(std::size_t index) const {
    if (index >= children.size()) throw std::out_of_range("out of index");
    // The entry itself can be null, as CopyFrom keeps empty slots.
    return children[index];
}

void CChildControls::OnHostCreate(HWND host) {
    for (CTalvorControlBase* c : Snapshot()) {
        if (c) c->OnHostCreate(host);
    }
    created = 1;
}

void CChildControls::OnHostDestroy() {
    for (CTalvorControlBase* c : Snapshot()) {
        if (!c) continue;
        // Goes depth first, so nested windows are destroyed before the window that contains them.
        c->children.OnHostDestroy();
        c->OnHostDestroy();
    }
    created = 0;
}

void CChildControls::OnHostSize(int width, int height, const plat::Point* origin) {
    for (CTalvorControlBase* c : Snapshot()) {
        if (c) c->Move(width, height, origin, false);
    }
}

void CChildControls::SetParentVisible(bool v) {
    for (CTalvorControlBase* c : Snapshot()) {
        if (c) c->SetParentVisible(v);
    }
}

void CChildControls::SetParentEnabled(bool e) {
    for (CTalvorControlBase* c : Snapshot()) {
        if (c) c->SetParentEnabled(e);
    }
}

void CChildControls::Paint(CTalvorPaintArgs& args) {
    if (!owner->IsVisible()) return;
    for (CTalvorControlBase* c : Snapshot()) {
        if (!c || !c->IsVisible()) continue;
        // Skipping a child here also skips everything nested in it, since children are painted
        // from its Paint.
        if (args.clip && c->rect.intersect(*args.clip).isEmpty()) continue;
        c->Paint(args);
    }
}

void CChildControls::OnMouseMove(CTalvorMouseArgs& args) {
    if (!owner->IsVisible() || !owner->IsEnabled()) return;
    const plat::Point p{args.x, args.y};
    CTalvorControlBase* target = nullptr;
    CTalvorControlBase* leaving = nullptr;
    for (CTalvorControlBase* c : Snapshot()) {
        if (!IsCandidate(c)) continue;
        if (c->rect.contains(p))
            target = c;
        else if (c == hovered)
            leaving = c;
    }
    if (target) {
        // Covers overlapping children: if A is hovered and still contains the point but B lies
        // above it, the loop sets no `leaving`, yet A must get its leave.
        if (hovered != target && !leaving) leaving = hovered;
        target->OnMouseMove(args);
    }
    // A handler may have removed the control meanwhile.
    if (leaving && Holds(leaving)) leaving->OnMouseLeave(args);
    if (target && target != hovered && Holds(target)) target->OnMouseEnter(args);
    // Checked again because the enter and leave handlers can remove the target, and a stale
    // `hovered` would be used on the next move.
    hovered = Holds(target) ? target : nullptr;
}

void CChildControls::OnLButtonDown(CTalvorMouseArgs& args) {
    if (!owner->IsVisible() || !owner->IsEnabled()) return;
    CTalvorControlBase* target = nullptr;
    for (CTalvorControlBase* c : children) {
        if (IsCandidate(c) && c->rect.contains({args.x, args.y})) target = c;
    }
    // Called after the loop, so the handler is free to change the list.
    if (target) target->OnLButtonDown(args);
}

void CChildControls::OnLButtonUp(CTalvorMouseArgs& args) {
    if (!owner->IsVisible() || !owner->IsEnabled()) return;
    CTalvorControlBase* target = nullptr;
    for (CTalvorControlBase* c : children) {
        if (IsCandidate(c) && c->rect.contains({args.x, args.y})) target = c;
    }
    // Goes to the child under the pointer now, which need not be the one that took the press; the
    // button checks that through `pressed`.
    if (target) target->OnLButtonUp(args);
}

void CChildControls::OnMouseLeave(CTalvorMouseArgs& args) {
    if (!owner->IsVisible() || !owner->IsEnabled()) return;
    if (hovered && IsCandidate(hovered) && Holds(hovered)) {
        CTalvorControlBase* c = hovered;
        // Cleared before the call, so a handler that comes back into this list finds no hovered
        // child.
        hovered = nullptr;
        c->OnMouseLeave(args);
    }
}

void CChildControls::DeleteAll() {
    std::vector<CTalvorControlBase*> taken;
    // Emptying the list first means that code run by the destructors cannot find half-deleted
    // children in it.
    taken.swap(children);
    hovered = nullptr;
    for (CTalvorControlBase* c : taken) delete c;
}

// Appends deep copies without removing existing children. Null entries are copied as null, which
// keeps the order and positions of the source.
void CChildControls::CopyFrom(const CChildControls& source) {
    for (const CTalvorControlBase* c : source.children) {
        CTalvorControlBase* clone = c ? CTalvorControlFactory::GetInstance()->Clone(c) : nullptr;
        // CTalvorControlBase::CopyFrom takes over the source's parent, so the clone has to be
        // pointed at its new owner.
        if (clone) clone->parent = owner;
        children.push_back(clone);
    }
    created = source.created;
}

bool CChildControls::HitTest(plat::Point p) const {
    // Runs from the topmost child down. A panel's answer is final, even when false: siblings
    // beneath it are not asked.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const CTalvorControlBase* c = *it;
        if (!c || !c->IsVisible() || !c->rect.contains(p)) continue;
        if (c->typeName == L"PANEL") return c->children.HitTest(p);
        if (c->hitTestable) return true;
    }
    return false;
}

}  // namespace ui
