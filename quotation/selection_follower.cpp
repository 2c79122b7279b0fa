/*
 * Keeps a grid's selection on one goods while pages change. note() reads the goods id from the
 * focus row, and follow() looks that id up in the page that arrived. Both work on the noted goods
 * and its row, so follow() does nothing until note() has found one.
 */
#include "selection_follower.h"

#include "grid_ctrl_ex.h"
#include "quotation_base.h"
#include "quotation_ids.h"

namespace qvquote {

template <class T>
void SelectionFollower::note(const CGridCtrlEx* grid, const CQuotationDataBase<T>& data) {
    if (!grid) return;
    const CCellID focus = grid->GetFocusCell();
    // No focus: nothing selected, or the selected goods is off the page.
    if (!focus.IsValid()) return;
    const auto value = data.GetData(grid, focus.row, kTitleCommodityId);
    if (const std::uint32_t id = value ? CommodityFromText(value->text) : 0) {
        m_nGoods = id;
        m_nRow = focus.row;
    } else if (focus.row != m_nRow) {
        // Goods noted in row 3 survive while row 3 is blank; focus on a blank row 5 drops them.
        m_nGoods = 0;
        m_nRow = focus.row;
    }
}

template <class T>
void SelectionFollower::follow(CGridCtrlEx* grid, const CQuotationDataBase<T>& data) {
    if (!grid || m_nGoods == 0) return;
    const CCellID focus = grid->GetFocusCell();
    if (const int row = data.GetRowOfGoods(grid, m_nGoods); row >= 0) {
        m_nRow = row;
        if (row != focus.row) grid->SelectRowAt(row, focus.IsValid() ? focus.col : grid->GetFixedColumnCount());
        return;
    }
    // The goods left the page: its old row now shows another one.
    const CRange shown = data.GetRange(grid);
    if (focus.IsValid() && focus.row >= shown.first && focus.row <= shown.last) {
        grid->SetFocusCell(-1, -1);
        grid->SetSelectedRange(CCellRange());
        // The goods itself stays noted, so a later page that holds it selects it again.
        m_nRow = -1;
    }
}

// The template bodies are visible only here, so a further condition type needs its own
// instantiation or linking fails.
template void SelectionFollower::note(const CGridCtrlEx*, const CQuotationDataBase<CQuotationCondition>&);
template void SelectionFollower::note(const CGridCtrlEx*, const CQuotationDataBase<CBoardCondition>&);
template void SelectionFollower::follow(CGridCtrlEx*, const CQuotationDataBase<CQuotationCondition>&);
template void SelectionFollower::follow(CGridCtrlEx*, const CQuotationDataBase<CBoardCondition>&);

}  // namespace qvquote
