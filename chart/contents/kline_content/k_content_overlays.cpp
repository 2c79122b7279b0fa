// Commodities overlaid on the K-line content's main block (at most three),
// each with a button in the row at the top right of the main block,
// coloured like the overlay's line.
#include <algorithm>

#include "k_content.h"
#include "qvutility.h"
#include "select_goods_dlg.h"
#include "theme.h"
#include "ui/window.h"
#include "window_tip.h"

namespace {

// Builds the theme colour's name from a position counted from 1, so the first overlay uses the
// name ending in 1.
plat::Color kOverlayColour(int position) { return IGetColor(L"DieJiaShangPinYanSe" + std::to_wstring(position)); }

constexpr int kMaxOverlays = 3;

}  // namespace

// Gives the overlay's zero-based place in the block's list, or -1 if it is absent or there is no
// block. Both the duplicate test and the button colour rest on it.
int CK_Content::overlay_Index(std::uint32_t id) const {
    if (!block_) return -1;
    const auto ids = block_->get_ModalDataList();
    const auto found = std::find(ids.begin(), ids.end(), static_cast<int>(id));
    return found == ids.end() ? -1 : static_cast<int>(found - ids.begin());
}

// The commodity must already be in the block's list, since its place there picks the colour. The
// commodity id doubles as the button id.
void CK_Content::add_OverlayButton(std::uint32_t id, const std::wstring& name) {
    if (!row_->visible()) row_->show_Buttons(true);
    row_->add_Button(make_GroupButton(name, 2, 0, 1, 0, static_cast<int>(id)));
    row_->set_ButtonData(static_cast<int>(id), kOverlayColour(overlay_Index(id) + 1));
}

// Colours go by position, so after a removal the later overlays move up: when the first of three
// goes, the second takes colour 1.
void CK_Content::recolour_Overlays() {
    if (!block_) return;
    const auto ids = block_->get_ModalDataList();
    for (std::size_t i = 0; i < ids.size(); ++i) row_->set_ButtonData(ids[i], kOverlayColour(static_cast<int>(i) + 1));
}

void CK_Content::process_select_stock(int id, const std::string&, const std::string& name, int) {
    if (!block_) return;
    if (block_->get_ModalDataList().size() >= kMaxOverlays)
        show_Tip(L"为不影响浏览效果，只允许同时添加3只叠加商品。", QvWindowTip::e_ICON_REFUSED);
    // Refuses id 0, a commodity already overlaid and the chart's own commodity, leaving without a
    // repaint.
    if (id == 0 || overlay_Index(static_cast<std::uint32_t>(id)) >= 0 || static_cast<std::uint32_t>(id) == goods.goods_id)
        return;
    // The button is added only once the block has accepted the commodity, which keeps row and
    // block in step.
    if (block_->add_ModalStock(id)) {
        add_OverlayButton(static_cast<std::uint32_t>(id), string2wstring(name));
        set_rectKPart(k_part_);
    }
    invalidate(rect);
}

// A click outside the close part selects that overlay, or opens the more menu when the id is 0.
// Closing drops the button only if the block deleted the overlay, and clears the selection if it
// pointed there.
void CK_Content::process_btn_grp_opt(int id, int part) {
    if (!block_) return;
    if (part != PART_CLOSE) {
        if (id != 0)
            selected_overlay_ = static_cast<std::uint32_t>(id);
        else
            row_->show_MoreMenu();
        return;
    }
    if (!block_->delete_ModalStock(id)) return;
    if (selected_overlay_ == static_cast<std::uint32_t>(id)) selected_overlay_ = 0;
    row_->delete_Button(id);
    recolour_Overlays();
    if (row_->buttons().empty()) row_->show_Buttons(false);
    SetRect(rect);
    invalidate(rect);
}

// Returns the id removed, or 0 if nothing was. The selection is cleared before the deletion, so it
// is gone even when the block refuses.
int CK_Content::remove_SelectedOverlay() {
    if (!block_ || selected_overlay_ == 0) return 0;
    const int id = static_cast<int>(selected_overlay_);
    selected_overlay_ = 0;
    if (!block_->delete_ModalStock(id)) return 0;
    row_->delete_Button(id);
    recolour_Overlays();
    if (row_->buttons().empty()) row_->show_Buttons(false);
    SetRect(rect);
    invalidate(rect);
    return id;
}

void CK_Content::remove_AllOverlays() {
    if (!block_) return;
    block_->delete_ModalStocks();
    selected_overlay_ = 0;
    row_->clear_Buttons();
    row_->show_Buttons(false);
    SetRect(rect);
    invalidate(rect);
}

void CK_Content::show_Picker(int x, int y) {
    if (parentWnd == nullptr) return;
    // The picker is created on first use and kept for later calls, so its callback is registered
    // once.
    if (!picker_) {
        picker_ = std::make_unique<CSelectGoodsDlg>(parentWnd, false, false);
        picker_->subscribeKeyInputCallback([this](int id, std::string code, std::string name, int flag, int) {
            process_select_stock(id, code, name, flag);
        });
        picker_->set_border_width(1);
        picker_->create(1);
    }
    const plat::Rect w = picker_->windowRect();
    // Keeps the picker's size and moves only its corner, one pixel right of x: x 100 and width 200
    // give 101 to 301, in client coordinates until converted below.
    const plat::Rect place{x + 1, y, x + 1 + w.width(), y + w.height()};
    picker_->move(parentWnd->clientToScreen(place), true);
    picker_->show(plat::ShowCommand::Show);
}
