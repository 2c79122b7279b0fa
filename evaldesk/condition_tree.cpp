#include "evaldesk/condition_tree.h"

#include "evaldesk/colour_names.h"
#include "evaldesk/dialog_base.h"
#include "quantcore/store/select_condition.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/tree_view.h"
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
