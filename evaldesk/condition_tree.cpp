#include "evaldesk/condition_tree.h"

#include <vector>

#include "evaldesk/colour_names.h"
#include "evaldesk/dialog_base.h"
#include "quantcore/store/select_condition.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/tree_view.h"
#include "ui/canvas.h"
#include "ui/message_ids.h"
#include "ui/native_theme.h"

namespace {
constexpr int kImgGroup = 22, kImgCondition = 2;
}

std::uint32_t CCndTreeCtrl::GroupColor(const select_stock_condition_group& group) {
    // Lightened for the dark tree: red for AND, blue for OR.
    return group.is_and() ? plat::rgb(255, 80, 80) : plat::rgb(100, 150, 255);
}

void CCndTreeCtrl::SetCombineCondition(select_stock_combine_condition* condition) {
    if (!condition || !m_pTree) return;
    if (const plat::Image* strip = evaldesk::formulaTreeIcons()) m_pTree->setImageStrip(*strip, 16, plat::rgb(255, 0, 255));
    Item first = 0;
    for (int i = 0; i < condition->get_count(); ++i) {
        select_stock_condition_group* group = condition->get(i);
        const Item item = InsertGroupItem(group);
        if (!first) first = item;
        for (int j = 0; j < group->get_count(); ++j) InsertConditionItem(group->get(j), item);
        m_pTree->expand(item, true);
    }
    if (first) m_pTree->choose(first);
}

CCndTreeCtrl::Item CCndTreeCtrl::InsertGroupItem(select_stock_condition_group* group) {
    if (!m_pTree || !group) return 0;
    m_pTree->setRedraw(false);
    const Item item = m_pTree->insertItem(L"", plat::kTreeRoot, plat::kTreeLast, reinterpret_cast<std::uintptr_t>(group));
    m_pTree->setItemImage(item, kImgGroup, kImgGroup);
    UpdateItemText(item, true);
    m_pTree->setBold(item, true);
    m_pTree->setItemColors(item, GroupColor(*group), plat::currentNativeTheme().base);
    m_pTree->setRedraw(true);
    return item;
}

CCndTreeCtrl::Item CCndTreeCtrl::InsertConditionItem(select_stock_condition* condition, Item groupItem) {
    if (!m_pTree || !condition) return 0;
    m_pTree->setRedraw(false);
    const Item item = m_pTree->insertItem(L"", groupItem, plat::kTreeLast, reinterpret_cast<std::uintptr_t>(condition));
    m_pTree->setItemImage(item, kImgCondition, kImgCondition);
    UpdateItemText(item, false);
    m_pTree->setRedraw(true);
    return item;
}

void CCndTreeCtrl::UpdateItemText(Item item, bool isGroup) {
    if (!m_pTree || !item) return;
    const std::uintptr_t data = m_pTree->itemData(item);
    if (!data) return;
    if (isGroup) m_pTree->setText(item, reinterpret_cast<select_stock_condition_group*>(data)->to_string());
    else m_pTree->setText(item, reinterpret_cast<select_stock_condition*>(data)->to_string(true, false));
}

void CColorPickerCB::FillColors() {
    if (m_bFilled || !m_pCombo) return;
    const bool swatches = m_nMarkerShape <= 0;
    const stColorName* table = swatches ? evaldesk::colorTable40() : evaldesk::colorTable20();
    const int count = swatches ? evaldesk::kColorTable40Size : evaldesk::kColorTable20Size;
    for (int i = 0; i < count; ++i) {
        const int at = m_pCombo->addString(evaldesk::colorName(table[i]));
        if (at < 0) break;  // no room
        m_pCombo->setItemData(at, table[i].color);
    }
    m_pCombo->setCurSel(0);
    m_bFilled = true;
}

int CColorPickerCB::SelectColor(std::uint32_t color) {
    if (!m_pCombo) return -1;
    for (int i = 0; i < m_pCombo->count(); ++i) {
        if (m_pCombo->itemData(i) == color) {
            m_pCombo->setCurSel(i);
            return i;
        }
    }
    return -1;
}

namespace {
// The signal markers, centred at (cx, cy): up arrow, down arrow, downward
// and upward triangle.
std::vector<plat::Point> colourMarkerPolygon(int shape, int cx, int cy) {
    switch (shape) {
        case 1: return {{cx, cy - 4}, {cx + 4, cy}, {cx + 1, cy}, {cx + 1, cy + 4}, {cx - 1, cy + 4}, {cx - 1, cy}, {cx - 4, cy}};
        case 2: return {{cx, cy + 4}, {cx - 4, cy}, {cx - 1, cy}, {cx - 1, cy - 4}, {cx + 1, cy - 4}, {cx + 1, cy}, {cx + 4, cy}};
        case 3: return {{cx - 4, cy - 4}, {cx + 4, cy - 4}, {cx, cy + 4}};
        case 4: return {{cx - 4, cy + 4}, {cx + 4, cy + 4}, {cx, cy - 4}};
        default: return {};
    }
}
}  // namespace

void CColorPickerCB::DrawItem(plat::DrawItem& item) {
    if (!item.canvas) return;
    plat::Canvas& c = *item.canvas;
    const plat::NativeTheme& theme = plat::currentNativeTheme();
    c.fillRect(item.rcItem, (item.itemState & plat::ODS_SELECTED) ? theme.highlight : theme.base);
    if (item.itemState & plat::ODS_FOCUS) c.frameRect(item.rcItem, theme.accent);
    const plat::Rect r{item.rcItem.left + 2, item.rcItem.top + 2, item.rcItem.right - 2, item.rcItem.bottom - 2};
    if (item.itemId < 0 || !m_pCombo || r.width() <= 0 || r.height() <= 0) return;
    const int third = item.rcItem.width() / 3;
    const plat::Rect swatch{r.left, r.top, m_nMarkerShape <= 0 ? r.left + third : r.left + 11, r.bottom};
    const bool disabled = item.itemState & plat::ODS_DISABLED;
    const plat::Color colour = disabled ? theme.disabledText : static_cast<plat::Color>(item.itemData);
    const plat::Color frame = plat::rgb(128, 128, 128);
    c.setBkMode(plat::BkMode::Transparent);
    c.setTextColor(disabled ? theme.disabledText : theme.text);
    c.textOut(item.rcItem.left + third, item.rcItem.top + 2, m_pCombo->text(item.itemId));
    if (m_nMarkerShape <= 0) {
        c.fillRect(swatch, colour);
        c.frameRect(swatch, frame);
        return;
    }
    const plat::Point centre = swatch.center();
    c.setPen(plat::Pen{plat::PenStyle::Solid, 1, colour});
    c.setBrush(plat::Brush{plat::BrushStyle::Solid, colour});
    c.polygon(colourMarkerPolygon(m_nMarkerShape, centre.x, centre.y));
}
