#pragma once
// The report list of the circle and room lists: a list view that is a
// control of the skinned library, with a selection signal and a focus
// signal, and that scrolls to a thumb position given in WM_VSCROLL or
// WM_HSCROLL (the skinned bars of a scroll panel send those).
//
// The list view tells its parent of changes; the host dialog hands each
// WM_NOTIFY from the list to `OnReflectedNotify`.
//
// Threads: UI thread only.
#include "control_base.h"
#include "signals.h"
#include "ui/controls/list_view.h"

namespace ui {

class CTalvorListCtrl : public plat::ListView, public CTalvorWindowControl {
public:
    CTalvorListCtrl();
    ~CTalvorListCtrl() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override;
    // True when the notification was the list's item change.
    bool OnReflectedNotify(const plat::NotifyHeader& header);

    signal2<CEventObject*, CTalvorArgs&> ItemFocusChanged;
    signal2<CEventObject*, CTalvorArgs&> SelectionChanged;
    int lastFocusedItem = -1;
};

}  // namespace ui
