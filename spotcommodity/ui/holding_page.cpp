/*
 * Shows the holdings from the query copies as list rows and passes the user's choices to the
 * facade. mode_ picks the columns, the line builder and the controls on view; filter changes, mode
 * switches and refreshes lead to rebuild, which refills lines_. The owner-data list keeps no text
 * of its own: it asks notify for cells by row number, so lines_ and the item count have to change
 * together. Selection, colouring and double-click use the same row numbers as indices into lines_.
 */
#include "ui/holding_page.h"

#include "facade/spot_trade_mgr.h"
#include "pages/query_copies.h"
#include "platform/ui/dialogs.h"
#include "protocol/operation_table.h"
#include "ui/spot_look.h"

namespace {

constexpr int kBuySell = 3002;
constexpr int kSummary = 3019, kDetail = 3022;
constexpr int kRefresh = 3013, kQuickReverse = 3014, kQuickClose = 3015;
constexpr int kBuySellLabel = 2;  // after the frame and the commodity label
constexpr plat::Color kTotalBack = plat::rgb(255, 204, 204);
constexpr const wchar_t* kCaption = L"订货查询";
constexpr const wchar_t* kNoLineSelected = L"请选中一行持仓单！！";

}  // namespace

void CQuery_TradeOrder::build(plat::Size size) {
    using spot::kFilterHeight;
    using spot::kFilterTop;
    // The frame must be added first: layout and rebuild address it as index 0, and kBuySellLabel
    // counts on from it.
    addFrame({0, 0, size.cx - 3, size.cy - 1}, kCaption);
    addLabel({8, kFilterTop, 48, kFilterTop + kFilterHeight}, L"品  种");
    makeCombo(commodity_, spot::kCommodityFilter, {50, kFilterTop, 190, kFilterTop + kFilterHeight}, true);
    addLabel({200, kFilterTop, 236, kFilterTop + kFilterHeight}, L"买/卖");
    makeCombo(buySell_, kBuySell, {238, kFilterTop, 318, kFilterTop + kFilterHeight}, false);
    makeButton(summary_, kSummary, {332, kFilterTop, 412, kFilterTop + kFilterHeight}, L"订货汇总",
               plat::BS_AUTORADIOBUTTON);
    makeButton(detail_, kDetail, {414, kFilterTop, 494, kFilterTop + kFilterHeight}, L"订货明细",
               plat::BS_AUTORADIOBUTTON);
    // These three rectangles only give a starting size; layout, called at the end, moves the
    // buttons to the right edge.
    makeButton(refresh_, kRefresh, {0, 0, 50, kFilterHeight}, L"刷新");
    makeButton(quickClose_, kQuickClose, {0, 0, 70, kFilterHeight}, L"快捷平仓");
    makeButton(quickReverse_, kQuickReverse, {0, 0, 70, kFilterHeight}, L"快捷反手");
    makeList(list_, spot::kQueryList, {4, spot::kListTop, size.cx - 5, size.cy - 4}, plat::LVS_OWNERDATA);
    // The item order matters, because rebuild hands the index itself to detailLines as the
    // buy/sell filter.
    for (const wchar_t* item : {L"全部", L"买入", L"卖出"}) buySell_.addString(item);
    buySell_.setCurSel(0);
    detail_.setChecked(mode_ == 1);
    summary_.setChecked(mode_ == 0);
    buildColumns();
    layout(size);
}

void CQuery_TradeOrder::layout(plat::Size size) {
    using spot::kFilterHeight;
    using spot::kFilterTop;
    setFrame(0, {0, 0, size.cx - 3, size.cy - 1});
    refresh_.move({size.cx - 216, kFilterTop, size.cx - 160, kFilterTop + kFilterHeight});
    quickClose_.move({size.cx - 154, kFilterTop, size.cx - 82, kFilterTop + kFilterHeight});
    quickReverse_.move({size.cx - 78, kFilterTop, size.cx - 8, kFilterTop + kFilterHeight});
    list_.move({4, spot::kListTop, size.cx - 5, size.cy - 4});
    spreadColumns(list_, size.cx);
}

// Runs at build and after each mode switch, since the two views differ in the number, titles and
// alignment of their columns.
void CQuery_TradeOrder::buildColumns() {
    const int count = mode_ == 0 ? spot::kSummaryColumns : spot::kDetailColumns;
    std::vector<spot::ColumnSpec> columns;
    // Integer division gives equal columns: a list 600 pixels wide with 10 columns gets (600 - 18)
    // / 10 = 58 each, and the last 2 pixels are left over.
    const int w = (list_.clientRect().width() - 18) / count;
    for (int c = 0; c < count; ++c)
        columns.push_back({spot::holdingColumnTitle(mode_, c),
                           spot::holdingColumnRight(mode_, c) ? plat::LVCFMT_RIGHT : plat::LVCFMT_LEFT, w});
    setColumns(list_, columns);
    // The buy/sell filter and the quick orders belong to the detail view.
    const bool detail = mode_ == 1;
    // The casts give the braced list one element type; a combo box pointer and a button pointer
    // would not deduce to a common one.
    for (plat::Window* w2 : {static_cast<plat::Window*>(&buySell_), static_cast<plat::Window*>(&quickClose_),
                             static_cast<plat::Window*>(&quickReverse_)})
        detail ? w2->show(plat::ShowCommand::ShowNoActivate) : w2->hide();
    showPainted(kBuySellLabel, detail);
    invalidate();
}

void CQuery_TradeOrder::refresh(int kind) {
    switch (kind) {
    case kHoldingQuery: rebuild(); break;
    // Only the filter's items change here; the lines stay until the next rebuild.
    case kQueryCommodity: refillCommodityFilter(commodity_, true); break;
    case kRefreshAll:
        if (facade_) facade_->request_Holding();
        refillCommodityFilter(commodity_, true);
        // Shows the copies held now; the kHoldingQuery case rebuilds again when newer holdings are
        // announced.
        rebuild();
        break;
    default: break;
    }
}

void CQuery_TradeOrder::rebuild() {
    const auto& holdings = copies_.holdings().list;
    if (holdings.empty()) return;  // the lines shown stay
    const spot::GoodsLookup goods = [this](const std::wstring& code) -> const GoodsInfoRecord* {
        return copies_.commodity(code);
    };
    const std::wstring filter = filterCode(commodity_);
    // A hidden box and a box without a selection (-1) both count as 0, the entry for all lines.
    const int buySell = buySell_.isVisible() ? std::max(0, buySell_.curSel()) : 0;
    lines_ = mode_ == 0 ? spot::summaryLines(holdings, filter, goods)
                        : spot::detailLines(holdings, copies_.trades().list, filter, buySell, goods);
    // The count follows the new lines_ so that the list asks only for rows that exist; the redraw
    // makes it fetch the text again even when the count is unchanged.
    list_.setItemCount(static_cast<int>(lines_.size()));
    list_.redrawItems(0, list_.itemCount());
    const std::size_t leftOut = spot::linesLeftOut(lines_);
    // When lines were left out, one row is not counted as shown: 101 rows with 20 left out give
    // 100 shown of 120.
    const std::size_t shown = lines_.size() - (leftOut > 0 ? 1 : 0);
    setCaption(0, spot::boundedCaption(kCaption, shown, shown + leftOut));
}

void CQuery_TradeOrder::get_selectedHolding(std::vector<spot::stTradeOrder>& out) const {
    // Cleared before the visibility test, so a hidden page returns an empty vector instead of the
    // caller's old contents.
    out.clear();
    if (!isVisible()) return;
    std::vector<std::size_t> rows;
    for (int row : list_.selectedItems()) rows.push_back(static_cast<std::size_t>(row));
    out = spot::selectedHoldings(lines_, rows);
}

// Checks only that something is selected; the facade calls carry no lines, which are available
// through get_selectedHolding.
void CQuery_TradeOrder::quickOrder(bool reverse) {
    if (list_.selectedCount() == 0) {
        plat::messageBox(handle(), kNoLineSelected, L"提示", plat::MB_OK);
        return;
    }
    if (facade_) reverse ? facade_->reverse_Order() : facade_->close_Order();
}

void CQuery_TradeOrder::command(int id, int code) {
    if (code == plat::BN_CLICKED) {
        switch (id) {
        case kSummary:
        case kDetail:
            // An auto radio button has already switched when its click is reported, so one test of
            // the detail button serves both. Columns come before lines because both depend on the
            // new mode_.
            mode_ = detail_.isChecked() ? 1 : 0;
            buildColumns();
            rebuild();
            break;
        case kRefresh:
            if (facade_) {
                facade_->request_Holding();
                invalidate();
            }
            break;
        case kQuickReverse: quickOrder(true); break;
        case kQuickClose: quickOrder(false); break;
        default: break;
        }
    } else if (code == plat::CBN_SELCHANGE && (id == spot::kCommodityFilter || id == kBuySell)) {
        // Without a current commodity the lines stay as they are; the buy/sell box needs no such
        // test, since rebuild turns its -1 into 0.
        if (id == spot::kCommodityFilter && commodity_.curSel() < 0) return;
        rebuild();
    }
}

plat::LResult CQuery_TradeOrder::notify(int id, plat::NotifyHeader& header) {
    if (id != spot::kQueryList) return 0;
    switch (header.code) {
    case plat::LVN_GETDISPINFO: {
        auto& info = reinterpret_cast<plat::NotifyListDispInfo&>(header);
        if (facade_ && info.iItem >= 0)
            info.text = spot::holdingCell(mode_, lines_, static_cast<std::size_t>(info.iItem), info.iSubItem,
                                          [this](const std::wstring& code) { return decimalsOf(code); });
        return 0;
    }
    case plat::NM_CUSTOMDRAW: {
        auto& draw = reinterpret_cast<plat::NotifyListCustomDraw&>(header);
        const auto row = static_cast<std::size_t>(draw.dwItemSpec);
        // Rows past the end of lines_ and ordinary rows keep the default colours; only a total row
        // is tinted.
        if (row >= lines_.size() || !lines_[row].total) return plat::CDRF_DODEFAULT;
        draw.clrTextBk = kTotalBack;
        draw.clrText = plat::rgb(0, 0, 0);
        return plat::CDRF_NEWFONT;
    }
    case plat::NM_DBLCLK: {
        // Searching from -1 finds the first selected row, or a negative number when there is none.
        const int row = list_.nextSelected(-1);
        if (!facade_ || row < 0 || static_cast<std::size_t>(row) >= lines_.size()) return 0;
        ordersubmit closing;
        // The order form is pre-filled only if closingOrderFor accepts the line. The order lives
        // on this stack frame, so the pointer is valid only during the call.
        if (spot::closingOrderFor(lines_[static_cast<std::size_t>(row)], closing)) facade_->set_OrderInfo(&closing);
        return 0;
    }
    default: return 0;
    }
}
