#pragma once
// The control tree: the base of every skinned control, its style record,
// its child list, and the two branches of the base: windowless controls
// (drawn by their host window) and window controls (own a window: dialog,
// control host, window-backed button, combo box, edit, list box).
//
// Controls are owned by their parent's child list and deleted with it. All
// coordinates are client coordinates of the host window. A control built
// detached has no parent, no window, every flag 1 and an empty rect.
//
// Threads: UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "event_args.h"
#include "signals.h"
#include "tooltip.h"
#include "ui/types.h"
#include "ui/window.h"

namespace ui {

class CTalvorControlBase;

// Window handle of the tree: the platform window object (HWND).
using HWND = plat::Window*;

// Anchor bits of the style record and of text alignment.
inline constexpr int kAnchorLeft = 1;
inline constexpr int kAnchorTop = 2;
inline constexpr int kAnchorRight = 4;
inline constexpr int kAnchorBottom = 8;

class CTalvorStyleBase {
public:
    explicit CTalvorStyleBase(CTalvorControlBase* owner = nullptr) : owner(owner) {}
    virtual ~CTalvorStyleBase() = default;

    int cursor = 0;  // IDC_* id; 0 = none
    CTalvorControlBase* owner = nullptr;
    std::wstring name;
    // m0, m1: margin on the anchored side (left/top when both are anchored);
    // m2, m3: the far margin when both sides are anchored, else the size.
    int m0 = 0, m1 = 0, m2 = 0, m3 = 0;
    int anchor = 0;  // kAnchor* bits
    std::wstring tooltip;
};

// The rectangle of a control with `style` in a parent of width W and
// height H, relative to the parent's origin.
plat::Rect CalcAnchoredRect(const CTalvorStyleBase& style, int width, int height);

class CChildControls {
public:
    explicit CChildControls(CTalvorControlBase* owner) : owner(owner) {}
    ~CChildControls() { DeleteAll(); }
    CChildControls(const CChildControls&) = delete;
    CChildControls& operator=(const CChildControls&) = delete;

    CTalvorControlBase* FindByName(const std::wstring& name) const;
    // The child at an index; past the end raises std::out_of_range
    // ("out of index").
    CTalvorControlBase* GetAt(std::size_t index) const;
    void OnHostCreate(HWND host);
    void OnHostDestroy();
    void OnHostSize(int width, int height, const plat::Point* origin);
    void SetParentVisible(bool v);
    void SetParentEnabled(bool e);
    void Paint(CTalvorPaintArgs& args);
    void OnMouseMove(CTalvorMouseArgs& args);
    void OnLButtonDown(CTalvorMouseArgs& args);
    void OnLButtonUp(CTalvorMouseArgs& args);
    void OnMouseLeave(CTalvorMouseArgs& args);
    // Unchecks every other radio box of the list (no signal).
    void OnChildChecked(CTalvorControlBase* radioBox);
    void DeleteAll();
    // Appends clones of the source's children made by the control factory
    // (an empty entry for a type without a creator).
    void CopyFrom(const CChildControls& source);
    // Whether a hit-testable control lies under the point (host hit test).
    bool HitTest(plat::Point p) const;

    int created = 0;
    CTalvorControlBase* const owner;
    CTalvorControlBase* hovered = nullptr;
    std::vector<CTalvorControlBase*> children;  // owned; entries may be null

private:
    bool IsCandidate(const CTalvorControlBase* c) const;
    // The entries at the start of a walk, so a handler that changes the
    // list does not disturb it.
    std::vector<CTalvorControlBase*> Snapshot() const;
    bool Holds(const CTalvorControlBase* c) const;
};

class CTalvorControlBase : public CEventObject {
public:
    CTalvorControlBase();
    ~CTalvorControlBase() override;
    CTalvorControlBase(const CTalvorControlBase&) = delete;
    CTalvorControlBase& operator=(const CTalvorControlBase&) = delete;

    // ---- Virtual operations -------------------------------------------------
    virtual std::intptr_t GetRootValue();
    virtual void SetVisible(bool v);
    virtual int GetVisible() const { return visible; }
    virtual int IsVisible() const { return visible && parentVisible ? 1 : 0; }
    virtual void SetEnabled(bool e);
    virtual int GetEnabled() const { return enabled; }
    virtual int IsEnabled() const { return enabled && parentEnabled ? 1 : 0; }
    virtual HWND GetHwnd() const = 0;
    virtual void SetHwnd(HWND hwnd) = 0;
    virtual int HasWindow() const = 0;
    virtual void Invalidate(const plat::Rect* rect, bool updateNow) = 0;
    virtual void OnHostCreate(HWND host) = 0;
    virtual void CopyFrom(const CTalvorControlBase& source);
    virtual void OnHostDestroy() = 0;
    virtual void LayoutChild(CTalvorControlBase* child) = 0;
    virtual void SetFocus() = 0;
    virtual void KillFocus() = 0;
    virtual void ForwardToParent(void* data) = 0;
    virtual void SetParentVisible(bool v);
    virtual void SetParentEnabled(bool e);
    // A hook with five arguments that no control of the library uses.
    virtual void OnHook(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) = 0;
    virtual void Move(int width, int height, const plat::Point* origin, bool flag) = 0;
    virtual void Paint(CTalvorPaintArgs& args) = 0;
    virtual void OnChildChecked(CTalvorControlBase* child, int value);
    virtual void OnMouseMove(CTalvorMouseArgs& args) = 0;
    virtual void OnLButtonDown(CTalvorMouseArgs& args) = 0;
    virtual void OnLButtonUp(CTalvorMouseArgs& args) = 0;
    virtual void OnMouseEnter(CTalvorMouseArgs& args) = 0;
    virtual void OnMouseLeave(CTalvorMouseArgs& args) = 0;
    virtual CTalvorStyleBase* CreateStyle();
    virtual void OnEnable(bool e) = 0;
    virtual void OnShow(bool v) = 0;
    virtual CToolTipCtrl* GetToolTipCtrl();
    virtual void AddToolTip() = 0;
    virtual void RemoveToolTip() = 0;
    virtual void UpdateToolTipRect() = 0;
    // Gives a registered tool the new text (the tool-tip window existing).
    virtual void UpdateToolTipText(const std::wstring& text);

    // ---- Non-virtual ------------------------------------------------------------
    CTalvorStyleBase* GetStyle();  // created on first use
    const CTalvorStyleBase* PeekStyle() const { return style; }
    void AddControl(CTalvorControlBase* child);
    void RemoveControl(CTalvorControlBase* child, bool destroy);
    void RemoveAllControls(bool destroy);
    // The registered tool shows the text at once; the style keeps it for
    // the next registration.
    void SetToolTipText(const std::wstring& text);
    void AnchorAsIcon(int flags);
    // Sets anchor flags and margins, lays the control out in its parent
    // and repaints.
    void SetAnchor(int flags, int m0, int m1, int m2, int m3);
    int Width() const { return rect.width(); }
    int Height() const { return rect.height(); }

    // ---- Fields -------------------------------------------------------------------
    CTalvorControlBase* parent = nullptr;  // not owned
    CChildControls children;
    int visible = 1;
    int parentVisible = 1;
    int enabled = 1;
    int parentEnabled = 1;
    int hitTestable = 1;
    plat::Rect rect;
    std::wstring typeName;

protected:
    // Puts the own visibility flag back without any call (RemoveControl).
    void RestoreVisibleFlag(int v) { visible = v; }

private:
    CTalvorStyleBase* style = nullptr;  // owned
};

class CTalvorWindowlessControl : public CTalvorControlBase {
public:
    HWND GetHwnd() const override { return parent ? parent->GetHwnd() : nullptr; }
    void SetHwnd(HWND) override {}
    int HasWindow() const override { return 0; }
    void Invalidate(const plat::Rect* rect, bool updateNow) override;
    void OnHostCreate(HWND) override {}
    void CopyFrom(const CTalvorControlBase& source) override;
    void OnHostDestroy() override {}
    void LayoutChild(CTalvorControlBase* child) override;
    void SetFocus() override { focused = 1; }
    void KillFocus() override;
    void ForwardToParent(void* data) override;
    void OnHook(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) override {}
    void Move(int width, int height, const plat::Point* origin, bool flag) override;
    void Paint(CTalvorPaintArgs&) override {}
    void OnMouseMove(CTalvorMouseArgs& args) override;
    void OnLButtonDown(CTalvorMouseArgs&) override { SetFocus(); }
    void OnLButtonUp(CTalvorMouseArgs&) override {}
    void OnMouseEnter(CTalvorMouseArgs&) override {}
    void OnMouseLeave(CTalvorMouseArgs&) override {}
    void OnEnable(bool) override { Invalidate(&rect, false); }
    void OnShow(bool) override { Invalidate(&rect, false); }
    void AddToolTip() override;
    void RemoveToolTip() override;
    void UpdateToolTipRect() override;

    int focused = 0;
};

class CTalvorWindowControl : public CTalvorControlBase {
public:
    HWND GetHwnd() const override { return window; }
    void SetHwnd(HWND hwnd) override { window = hwnd; }
    int HasWindow() const override { return 1; }
    void Invalidate(const plat::Rect* rect, bool updateNow) override;
    void OnHostCreate(HWND host) override { SetHwnd(host); }
    void CopyFrom(const CTalvorControlBase& source) override;
    void OnHostDestroy() override;
    void LayoutChild(CTalvorControlBase* child) override;
    void SetFocus() override;
    void KillFocus() override {}
    void ForwardToParent(void* data) override;
    void OnHook(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) override {}
    void Move(int width, int height, const plat::Point* origin, bool flag) override;
    void Paint(CTalvorPaintArgs&) override {}
    void OnMouseMove(CTalvorMouseArgs&) override {}
    void OnLButtonDown(CTalvorMouseArgs&) override {}
    void OnLButtonUp(CTalvorMouseArgs&) override {}
    void OnMouseEnter(CTalvorMouseArgs&) override {}
    void OnMouseLeave(CTalvorMouseArgs&) override {}
    void OnEnable(bool e) override;
    void OnShow(bool v) override;
    void AddToolTip() override;
    void RemoveToolTip() override;
    void UpdateToolTipRect() override {}
    void UpdateToolTipText(const std::wstring& text) override;
    // Two hooks of one argument that the library leaves empty.
    virtual void OnWindowHook1(std::intptr_t) {}
    virtual void OnWindowHook2(std::intptr_t) {}

    HWND window = nullptr;

protected:
    // Whether the window exists (a stored window may have gone).
    bool HasLiveWindow() const { return window && window->exists(); }
};

}  // namespace ui
