/*
 * Extends a list view in two ways: thumb scroll messages move the list to the position they carry,
 * and item-change notifications handed back by the host become selection and focus signals. Other
 * messages go on to the base list view.
 */
#include "list_ctrl.h"

#include "ui/message_ids.h"
#include "ui/scroll_bars.h"

namespace ui {
namespace {

constexpr std::uint32_t kListItemStateChanged = 8;  // LVIF_STATE
constexpr int kThumbPositionCode = 4;               // SB_THUMBPOSITION
constexpr int kThumbTrackCode = 5;                  // SB_THUMBTRACK

}  // namespace

CTalvorListCtrl::CTalvorListCtrl() { typeName.clear(); }

plat::LResult CTalvorListCtrl::handleMessage(plat::Message& m) {
    if (m.id == plat::WM_CREATE) SetHwnd(this);
    if (m.id == plat::WM_VSCROLL || m.id == plat::WM_HSCROLL) {
        const int code = plat::loWord(m.wparam);
        if (code == kThumbTrackCode || code == kThumbPositionCode) {
            // Only the bar that moved scrolls; the other axis stays.
            plat::scrollControl(*this, m.id == plat::WM_VSCROLL ? plat::ScrollBarKind::Vertical : plat::ScrollBarKind::Horizontal,
                                code, plat::hiWord(m.wparam));
            return 1;
        }
    }
    return plat::ListView::handleMessage(m);
}

bool CTalvorListCtrl::OnReflectedNotify(const plat::NotifyHeader& header) {
    if (header.code != plat::LVN_ITEMCHANGED || header.from != handle()) return false;
    const auto& n = reinterpret_cast<const plat::NotifyListView&>(header);
    if (!(n.uChanged & kListItemStateChanged)) return true;
    CTalvorArgs args;
    if ((n.uOldState | n.uNewState) & plat::LVIS_SELECTED) SelectionChanged.emit(this, args);
    if ((n.uOldState | n.uNewState) & plat::LVIS_FOCUSED) {
        // Losing and gaining the focus both come here. When it moves from item 3 to item 5, the
        // loss is silent because 3 is already stored, and only the gain signals.
        if (n.iItem != lastFocusedItem) {
            ItemFocusChanged.emit(this, args);
            // Stored after the signal, so its handlers can still read the previous item.
            lastFocusedItem = n.iItem;
        }
        // An emptied list forgets its item, so that focus on item 0 of new content signals again.
        if (itemCount() == 0) lastFocusedItem = -1;
    }
    return true;
}

}  // namespace ui
