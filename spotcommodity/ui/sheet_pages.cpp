/*
 * Shows two sheets of fixed length as virtual lists: the controls hold only a row count, and
 * notify supplies each cell's text from the shared copies when the list asks for it. New data
 * therefore needs only a redraw, not a refill of rows. The commodity sheet also keeps the code
 * picked in its box in current_, which decides whose record the cells show.
 */
#include "ui/sheet_pages.h"

#include "pages/query_copies.h"
#include "pages/query_rows.h"
#include "panel/order_entry_rules.h"
#include "protocol/operation_table.h"

namespace {


std::vector<spot::ColumnSpec> sheetColumns(int width, bool values_right) {
    // The 18 pixels are kept out of the four equal columns: a width of 818 gives w = 200, and
    // integer division drops any remainder.
    const int w = (width - 18) / 4;
    const int value = values_right ? plat::LVCFMT_RIGHT : plat::LVCFMT_LEFT;
    return {{L"项目", plat::LVCFMT_LEFT, w}, {L"项目值", value, w}, {L"项目", plat::LVCFMT_LEFT, w}, {L"项目值", value, w}};
}

}  // namespace

// ---- "资金信息" ------------------------------------------------------------------

void CQuery_Fund::build(plat::Size size) {
    addFrame({0, 0, size.cx - 3, size.cy - 1}, L"资金查询");
    // LVS_OWNERDATA makes the list ask for its text through LVN_GETDISPINFO, so the row count set
    // below is all it is given.
    makeList(list_, spot::kQueryList, {4, 18, size.cx - 5, size.cy - 4}, plat::LVS_SINGLESEL | plat::LVS_OWNERDATA);
    setColumns(list_, sheetColumns(list_.clientRect().width(), true));
    list_.setItemCount(spot::kFundRows);
}

void CQuery_Fund::layout(plat::Size size) {
    setFrame(0, {0, 0, size.cx - 3, size.cy - 1});
    list_.move({4, 18, size.cx - 5, size.cy - 4});
    spreadColumns(list_, size.cx);
}

void CQuery_Fund::refresh(int kind) {
    // The pane's copy keeps the last record when a reply comes without one.
    if (kind == kFirmInfo || kind == kRefreshAll) list_.redrawItems(0, spot::kFundRows);
}

plat::LResult CQuery_Fund::notify(int id, plat::NotifyHeader& header) {
    if (id != spot::kQueryList || header.code != plat::LVN_GETDISPINFO) return 0;
    auto& info = reinterpret_cast<plat::NotifyListDispInfo&>(header);
    static const InformationRecord kEmpty{};
    // Without a fund record the static empty one stands in, so the sheet still has its cells. The
    // row check keeps fundCell to rows 0 to kFundRows - 1.
    const InformationRecord* fund = copies_.fund();
    if (info.iItem >= 0 && info.iItem < spot::kFundRows)
        info.text = spot::fundCell(fund ? *fund : kEmpty, info.iItem, info.iSubItem);
    return 0;
}

// ---- "商品信息" ------------------------------------------------------------------

void CQuery_Commodity::build(plat::Size size) {
    addFrame({0, 0, size.cx - 3, size.cy - 1}, L"商品查询");
    addLabel({8, spot::kFilterTop, 48, spot::kFilterTop + spot::kFilterHeight}, L"品  种");
    makeCombo(commodity_, spot::kCommodityFilter, {50, spot::kFilterTop, 240, spot::kFilterTop + spot::kFilterHeight}, true);
    makeList(list_, spot::kQueryList, {4, spot::kListTop, size.cx - 5, size.cy - 4}, plat::LVS_SINGLESEL | plat::LVS_OWNERDATA);
    setColumns(list_, sheetColumns(list_.clientRect().width(), false));
    list_.setItemCount(spot::kCommodityRows);
    // Comes last because refill writes to the combo box and redraws the list made above.
    refill();
}

void CQuery_Commodity::layout(plat::Size size) {
    setFrame(0, {0, 0, size.cx - 3, size.cy - 1});
    list_.move({4, spot::kListTop, size.cx - 5, size.cy - 4});
    spreadColumns(list_, size.cx);
}

void CQuery_Commodity::refresh(int kind) {
    if (kind == kQueryCommodity || kind == kRefreshAll) refill();
}

void CQuery_Commodity::refill() {
    const auto& list = copies_.commodities().list;
    if (list.empty()) {
        current_.clear();
    } else {
        commodity_.resetContent();
        refillCommodityFilter(commodity_, false);
        // resetContent dropped the old selection, so the code is read back from the refilled box.
        current_ = filterCode(commodity_);
    }
    list_.redrawItems(0, spot::kCommodityRows);
}

void CQuery_Commodity::command(int id, int code) {
    if (id != spot::kCommodityFilter || code != plat::CBN_SELCHANGE) return;
    const int chosen = commodity_.curSel();
    // curSel is negative when nothing is selected; current_ then becomes empty, and notify passes
    // a null record for the cells.
    current_ = chosen >= 0 ? spot::codeOfLine(commodity_.text(chosen)) : std::wstring();
    list_.redrawItems(0, spot::kCommodityRows);
}

plat::LResult CQuery_Commodity::notify(int id, plat::NotifyHeader& header) {
    if (id != spot::kQueryList || header.code != plat::LVN_GETDISPINFO) return 0;
    auto& info = reinterpret_cast<plat::NotifyListDispInfo&>(header);
    if (info.iItem >= 0 && info.iItem < spot::kCommodityRows)
        info.text = spot::commodityCell(current_.empty() ? nullptr : copies_.commodity(current_), info.iItem,
                                        info.iSubItem);
    return 0;
}
