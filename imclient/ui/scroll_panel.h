#pragma once
// The scroll panel: a windowless panel that holds one scrolling control
// window (tree, list box, list view, rich edit) and puts two skinned bars
// (CTalvorScrollBarEx) in place of the control's own. The control keeps
// scrolling with the wheel and keys; the bars follow it and scroll it.
//
// Lifetime: the panel does not own the attached window. The window may go
// first (the bars then stay hidden); the panel, when it goes first, gives
// the window its own bars back.
//
// Threads: UI thread only.
#include <memory>

#include "panel.h"
#include "scroll_bar_ex.h"
#include "skin_images.h"
#include "ui/scroll_bars.h"

namespace ui {

class CTalvorScrollPanel : public CTalvorPanel, public CTalvorScrollBarExMsgHandler {
public:
    static constexpr int kHorizontalBarId = 100;
    static constexpr int kVerticalBarId = 101;

    CTalvorScrollPanel();
    ~CTalvorScrollPanel() override;

    // The control window to scroll; a child of the host window. Call after
    // the panel has its host (OnHostCreate) or before: the bars follow.
    void AttachWindow(plat::Window* window);
    // A window-backed control of the panel whose window is made with the
    // host's: attached when the panel gets its host.
    CTalvorControlBase* attachedControl = nullptr;
    plat::Window* AttachedWindow() const { return attached_; }

    // Set the bar image first (the windows give it the skin image "ScrollBar").
    void OnHostCreate(HWND host) override;
    void OnHostDestroy() override;
    void Move(int width, int height, const plat::Point* origin, bool flag) override;
    void OnShow(bool visible) override;
    std::intptr_t OnScrollBarMessage(std::uint32_t message, std::uintptr_t wparam,
                                     std::intptr_t lparam) override;

    CTalvorScrollBarEx& VerticalBar() { return vertical_; }
    CTalvorScrollBarEx& HorizontalBar() { return horizontal_; }
    int BarThickness() const { return thickness_; }
    // Copies the control's scroll state into the bars and lays them out.
    void SyncBars();

    Picture barImage;

private:
    bool AttachedAlive() const;
    void LayoutAttached();

    CTalvorScrollBarEx vertical_;
    CTalvorScrollBarEx horizontal_;
    HWND host_ = nullptr;
    int thickness_ = 0;
    int reentry_ = 0;
    bool syncing_ = false;
    plat::Window* attached_ = nullptr;
    plat::Handle attachedHandle_ = 0;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);  // expires with the panel
};

}  // namespace ui
