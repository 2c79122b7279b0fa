/*
 * Fills and serves three wrapped controls: a tree of condition groups, a colour combo box and a
 * tree of stock blocks. Items carry their link to the data in the item's data value: an object
 * pointer, a colour or a block id. Later steps read that value back to rewrite a text, find or
 * paint a colour, or report the selected block. In the block tree a selection notice passes
 * through SetSelectedItem, which records the block id and then messages the owner window.
 */
#include "evaldesk/condition_tree.h"

#include <string>
#include <vector>

#include "evaldesk/colour_names.h"
#include "evaldesk/dialog_base.h"
#include "evaldesk/stock_tree_wnd.h"
#include "feedgate/api/commodity_records.h"
#include "quantcore/data/stock_block_mgr.h"
#include "quantcore/store/select_condition.h"
#include "text/text.h"
#include "ui/canvas.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/tree_view.h"
#include "ui/message_ids.h"
#include "ui/native_theme.h"
#include "ui/window.h"

namespace {
constexpr int kImgGroup = 22, kImgCondition = 2;
}

std::uint32_t CCndTreeCtrl::GroupColor(const select_stock_condition_group& group) {
    // Lightened for the dark tree: red for AND, blue for OR.
    return group.is_and() ? plat::rgb(255, 80, 80) : plat::rgb(100, 150, 255);
}

// Adds a root item for each group with its conditions below it, then chooses the first group.
// Existing items are not removed, so a second call appends. The items hold plain pointers to the
// groups and conditions, which have to outlive them.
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
    // The item starts with an empty text; UpdateItemText finds the group through the data value
    // just stored, so it has to follow insertItem.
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

// The stored number carries no type, so isGroup must match what was inserted: true for a root
// item, false for a child. A wrong flag would read a condition as a group.
void CCndTreeCtrl::UpdateItemText(Item item, bool isGroup) {
    if (!m_pTree || !item) return;
    const std::uintptr_t data = m_pTree->itemData(item);
    if (!data) return;
    if (isGroup) m_pTree->setText(item, reinterpret_cast<select_stock_condition_group*>(data)->to_string());
    else m_pTree->setText(item, reinterpret_cast<select_stock_condition*>(data)->to_string(true, false));
}

void CColorPickerCB::FillColors() {
    if (m_bFilled || !m_pCombo) return;
    // The marker shape must be set before the first fill, because m_bFilled blocks another: 0 or
    // less gives 40 colours, a positive shape 20. The count covers the named part of the table, so
    // the spare zero entries are not offered.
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

// Compares the whole 32-bit value, so the colour has to come in the tables' 0x00BBGGRR form: pure
// red is 0x000000FF. Without a match the old selection stays.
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
    // y grows downwards, so the up arrow has its tip at cy - 4: centred at (10, 10) it starts at
    // (10, 6) and its shaft, from x 9 to 11, ends at y 14. Another shape number gives no points.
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
    // Background and focus frame are painted before this test, so a combo box without a selection
    // (itemId -1) still gets them.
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

// ---- CStkTreeWnd ----

namespace {
constexpr int kStkTreeFolderImage = 27, kStkTreeBlockImage = 1;
}  // namespace

// The kind is stored first because FillTree picks its layout by it: 2 shows the system blocks and
// the user's own groups, another value the user's groups alone.
void CStkTreeWnd::InitTree(short kind) {
    m_nTreeKind = kind;
    if (m_pTree)
        if (const plat::Image* strip = evaldesk::formulaTreeIcons()) m_pTree->setImageStrip(*strip, 16, plat::rgb(255, 0, 255));
    FillTree();
}

void CStkTreeWnd::FillTree() {
    if (!m_pTree) return;
    m_pTree->setRedraw(false);
    m_pTree->deleteAllItems();
    // The old handles died with the items. Resetting them here, ahead of choose, means that a
    // selection notice raised by choose is not overwritten.
    m_hFirstBlock = 0;
    m_hSelected = 0;
    m_nSelBlockId = 0;
    const stock_block_mgr& blocks = stock_block_mgr::instance();
    Item top = 0;
    if (m_nTreeKind == 2) {
        top = InsertFolderItem(L"所有板块", plat::kTreeRoot);
        const Item system = InsertFolderItem(L"系统板块", top);
        for (const auto& [id, block] : blocks.get_all_system_blocks()) {
            const Item item = InsertBlockItem(system, block);
            // In this layout just a system block can become the initial choice.
            if (!m_hFirstBlock) m_hFirstBlock = item;
        }
        m_pTree->expand(system, true);
        const Item self = InsertFolderItem(L"自选股", top);
        for (const auto& [id, block] : blocks.get_all_self_block()) InsertBlockItem(self, block);
        m_pTree->expand(self, true);
    } else {
        top = InsertFolderItem(L"自选股", plat::kTreeRoot);
        for (const auto& [id, block] : blocks.get_all_self_block()) {
            // This group is left out of the short layout alone; kind 2 lists it.
            if (block.id == kHiddenSelfGroup) continue;
            const Item item = InsertBlockItem(top, block);
            if (!m_hFirstBlock) m_hFirstBlock = item;
        }
    }
    m_pTree->expand(top, true);
    if (m_hFirstBlock) {
        m_pTree->choose(m_hFirstBlock);
        m_pTree->ensureVisible(m_hFirstBlock);
    }
    m_pTree->setRedraw(true);
}

CStkTreeWnd::Item CStkTreeWnd::InsertFolderItem(const std::wstring& text, Item parent) {
    if (!m_pTree || text.empty()) return 0;
    // Data 0 marks a folder: choosing one makes the selected block id 0.
    const Item item = m_pTree->insertItem(text, parent, plat::kTreeLast, 0);
    m_pTree->setItemImage(item, kStkTreeFolderImage, kStkTreeFolderImage);
    m_pTree->setBold(item, true);
    return item;
}

CStkTreeWnd::Item CStkTreeWnd::InsertBlockItem(Item parent, const stBlock& block) {
    if (!m_pTree) return 0;
    const Item item = m_pTree->insertItem(plat::text::readField(block.name), parent, plat::kTreeLast, block.id);
    m_pTree->setItemImage(item, kStkTreeBlockImage, kStkTreeBlockImage);
    return item;
}

// Handle and id are set before the owner hears of the change, so its handler can read the new
// values. Item 0 clears the id.
void CStkTreeWnd::SetSelectedItem(Item item) {
    m_hSelected = item;
    m_nSelBlockId = (m_pTree && item) ? static_cast<std::uint32_t>(m_pTree->itemData(item)) : 0;
    TellOwner();
}

void CStkTreeWnd::TellOwner() {
    if (m_pOwner && m_pOwner->exists()) m_pOwner->dispatch(UM_STKTREESELCHANGED, 0, 0);
}

// Returns true when the notification is handled, with `result` as the answer; false leaves it to
// the caller. One from another control is refused at once.
bool CStkTreeWnd::OnNotify(plat::NotifyHeader* header, std::intptr_t& result) {
    if (!m_pTree || !header || header->from != m_pTree->handle()) return false;
    switch (header->code) {
        case plat::TTN_SHOW:
            // The item's tip goes over every window of the host (a floating
            // tool bar included) without taking the focus.
            m_pTree->raiseTip();
            result = 0;
            return true;
        case plat::TVN_SELCHANGED:
            SetSelectedItem(m_pTree->selected());
            result = 1;
            return true;
        // A double click on the item already selected brings no selection change, so the owner is
        // told again from here; an itemNew of 0 changes nothing.
        case plat::NM_DBLCLK:
            // Default handling follows: the host's tree keeps its own response.
            if (const Item item = reinterpret_cast<plat::NotifyTreeView*>(header)->itemNew) SetSelectedItem(item);
            return false;
        default: return false;
    }
}

bool CStkTreeWnd::OnCommand(int id) {
    if (id != ID_STKTREE_REFILL) return false;
    // Refilling drops the current selection and goes back to the first block, if there is one.
    FillTree();
    return true;
}
