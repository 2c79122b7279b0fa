/*
 * Three pages show cached orders and trades: each turns the shared copies_ into its own rows_
 * vector, fills its list from that and looks rows up there again when the user clicks.
 * refresh(kind) decides whether a result concerns the page, and may retake a copy before the rows
 * are rebuilt. Filter controls are read at rebuild time and never stored, so they must hold their
 * new state first. Lists with LVS_OWNERDATA keep only a row count and ask for text through notify,
 * while the tick-box list holds its own text and ticks. Double clicks go to the facade, as a
 * cancel or as a prepared closing order.
 */
#include "ui/order_pages.h"

#include "conditions/condition_rules.h"
#include "facade/spot_trade_mgr.h"
#include "pages/query_copies.h"
#include "protocol/operation_table.h"

namespace {

using plat::LVCFMT_CENTER;
using plat::LVCFMT_LEFT;
using plat::LVCFMT_RIGHT;
using spot::kFilterHeight;
using spot::kFilterTop;

constexpr int kFillList = 3035;
constexpr int kBuySell = 3002;
constexpr int kRadio0 = 3019, kRadio1 = 3022, kRadio2 = 3024;
constexpr int kTickAll = 3017, kCancel = 3025;
constexpr const wchar_t* kWorkingCaption = L"未成交委托";
constexpr const wchar_t* kFillCaption = L"已成交委托";

// The position in each format array is the column number, so the order here must match the column
// numbers that the title and cell functions take.
constexpr int kOrderFormats[spot::kOrderColumns] = {LVCFMT_CENTER, LVCFMT_LEFT,  LVCFMT_LEFT,  LVCFMT_RIGHT,
                                                    LVCFMT_RIGHT,  LVCFMT_RIGHT, LVCFMT_RIGHT, LVCFMT_LEFT,
                                                    LVCFMT_RIGHT,  LVCFMT_RIGHT, LVCFMT_RIGHT};
constexpr int kWorkingFormats[spot::kEntrustColumns] = {LVCFMT_LEFT,  LVCFMT_LEFT,  LVCFMT_RIGHT, LVCFMT_RIGHT,
                                                        LVCFMT_RIGHT, LVCFMT_RIGHT, LVCFMT_LEFT,  LVCFMT_RIGHT,
                                                        LVCFMT_RIGHT, LVCFMT_RIGHT};
constexpr int kFillFormats[spot::kEntrustColumns] = {LVCFMT_RIGHT, LVCFMT_LEFT,  LVCFMT_LEFT, LVCFMT_RIGHT,
                                                     LVCFMT_RIGHT, LVCFMT_RIGHT, LVCFMT_RIGHT, LVCFMT_LEFT,
                                                     LVCFMT_RIGHT, LVCFMT_RIGHT};
constexpr int kTradeFormats[spot::kTradeColumns] = {LVCFMT_CENTER, LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_RIGHT,
                                                    LVCFMT_RIGHT,  LVCFMT_RIGHT, LVCFMT_LEFT, LVCFMT_RIGHT,
                                                    LVCFMT_RIGHT,  LVCFMT_RIGHT};

// N comes from the format array, so the number of columns cannot differ from the number of
// formats. 18 pixels are held back and the rest is shared by integer division: a width of 618 over
// 10 columns gives 60 each, while over 11 it gives 54 and leaves 6 unused.
template <int N, typename Title>
std::vector<spot::ColumnSpec> columnsOf(const int (&formats)[N], int width, Title title) {
    std::vector<spot::ColumnSpec> columns;
    for (int i = 0; i < N; ++i) columns.push_back({title(i), formats[i], (width - 18) / N});
    return columns;
}

plat::Rect listRect(plat::Size size) { return {4, spot::kListTop, size.cx - 5, size.cy - 4}; }

// The order carries meaning: the selected index goes straight to the row filters as the buy/sell
// choice, with 0 for no restriction.
const std::vector<std::wstring> kBuySellItems = {L"全部", L"买入", L"卖出"};

// Turns a list index into a row, or null when there is none. The -1 of an empty selection and an
// index beyond a list that has since shrunk both end here, so callers need only test the pointer.
// The pointer is good until the vector is next replaced.
template <typename Row>
const Row* rowAt(const std::vector<Row>& rows, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < rows.size() ? &rows[static_cast<std::size_t>(index)] : nullptr;
}

}  // namespace

// ---- "委托" ----------------------------------------------------------------------

void CSpot_Entrust::build(plat::Size size) {
    // Splits the page into two halves that do not overlap: at a height of 300 the upper frame ends
    // at 149 and the lower starts at 150. Frames are later addressed by the order they are added,
    // 0 for working orders and 1 for fills.
    const int half = size.cy / 2;
    addFrame({0, 0, size.cx - 3, half - 1}, kWorkingCaption);
    addFrame({0, half, size.cx - 3, size.cy - 1}, kFillCaption);
    // With LVS_OWNERDATA the lists store no text, so rows_ must stay in step with the item counts
    // set in refresh_Lists.
    const std::uint32_t style = plat::LVS_SINGLESEL | plat::LVS_OWNERDATA;
    makeList(working_, spot::kQueryList, {4, 18, size.cx - 5, half - 5}, style);
    makeList(fills_, kFillList, {4, half + 18, size.cx - 5, size.cy - 5}, style);
    // One width serves both lists because they share the same left and right edges.
    const int w = working_.clientRect().width();
    setColumns(working_, columnsOf(kWorkingFormats, w, [&](int c) { return spot::workingColumnTitle(c, nameOrderType()); }));
    setColumns(fills_, columnsOf(kFillFormats, w, [&](int c) { return spot::fillColumnTitle(c, nameOrderType()); }));
}

// Repeats the rectangles of build for the new size; a change to the geometry has to be made in
// both places.
void CSpot_Entrust::layout(plat::Size size) {
    const int half = size.cy / 2;
    setFrame(0, {0, 0, size.cx - 3, half - 1});
    setFrame(1, {0, half, size.cx - 3, size.cy - 1});
    working_.move({4, 18, size.cx - 5, half - 5});
    fills_.move({4, half + 18, size.cx - 5, size.cy - 5});
    spreadColumns(working_, size.cx);
    spreadColumns(fills_, size.cx);
}

void CSpot_Entrust::setFacade(CSpotTrade_Mgr* facade) {
    QueryPage::setFacade(facade);
    // Before the page is built there are no headings to change, and build takes the titles from
    // nameOrderType() itself.
    if (exists()) update_columnTitles();
}

// Rewrites just the headings whose wording depends on name_ordertype. Without a facade the present
// headings stay.
void CSpot_Entrust::update_columnTitles() {
    if (!facade_) return;
    const int names = facade_->name_ordertype;
    working_.setColumnHeading(5, spot::workingColumnTitle(5, names));
    fills_.setColumnHeading(6, spot::fillColumnTitle(6, names));
    fills_.setColumnHeading(9, spot::fillColumnTitle(9, names));
}

// A week-order result only rebuilds the lists from the copy as it stands, whereas kRefreshAll
// retakes that copy first. The trades copy is not retaken here, although the fills depend on it,
// so on a full refresh the trade page has to run before this one.
void CSpot_Entrust::refresh(int kind) {
    if (kind != kMyWeekOrderQuery && kind != kRefreshAll) return;
    if (kind == kRefreshAll) copies_.refresh(kMyWeekOrderQuery);
    refresh_Lists();
    if (kind == kRefreshAll) update_columnTitles();
}

// Replaces both row sets in one go and then tells the lists. The rows must be in place before the
// counts change, because a list may ask for text as soon as it repaints. Without a facade the rows
// are derived with no trades at all.
void CSpot_Entrust::refresh_Lists() {
    rows_ = spot::entrustLists(copies_.weekOrders().list, facade_ ? &copies_.trades().list : nullptr);
    working_.setItemCount(static_cast<int>(rows_.working.size()));
    fills_.setItemCount(static_cast<int>(rows_.fills.size()));
    setCaption(0, spot::boundedCaption(kWorkingCaption, rows_.working.size(), rows_.allWorking));
    setCaption(1, spot::boundedCaption(kFillCaption, rows_.fills.size(), rows_.allFills));
    // The explicit redraw covers the case where the count is the same but the contents differ,
    // such as 5 rows replaced by 5 others.
    working_.redrawItems(0, working_.itemCount());
    fills_.redrawItems(0, fills_.itemCount());
}

// Serves both lists; an id other than kQueryList is taken as the fills list. Text requests are
// answered before the facade test, so the rows can be drawn without one, while clicks need it.
plat::LResult CSpot_Entrust::notify(int id, plat::NotifyHeader& header) {
    const bool working = id == spot::kQueryList;
    if (header.code == plat::LVN_GETDISPINFO) {
        auto& info = reinterpret_cast<plat::NotifyListDispInfo&>(header);
        auto decimals = [this](const std::wstring& code) { return decimalsOf(code); };
        if (working) {
            // A request for a row that no longer exists leaves the text as it was.
            if (const orderREC* o = rowAt(rows_.working, info.iItem))
                info.text = spot::workingCell(*o, info.iSubItem, nameOrderType(), decimals);
        } else if (const queryTradeRec* t = rowAt(rows_.fills, info.iItem)) {
            info.text = spot::fillCell(*t, info.iSubItem, nameOrderType(), decimals);
        }
        return 0;
    }
    if (!facade_) return 0;
    if (header.code == plat::NM_DBLCLK) {
        plat::ListView& list = working ? working_ : fills_;
        const int row = list.nextSelected(-1);
        if (working) {
            const orderREC* o = rowAt(rows_.working, row);
            // A double click on a working order cancels it, but only if its state still allows
            // that; otherwise nothing happens.
            if (o && spot::orderCancellable(*o)) facade_->cancel_Order(o->OR_N);
        } else if (const queryTradeRec* t = rowAt(rows_.fills, row)) {
            // The order is handed on only when tradeDoubleClick reports that it could be built
            // from this fill.
            ordersubmit closing;
            if (spot::tradeDoubleClick(*t, closing)) facade_->set_OrderInfo(&closing);
        }
    } else if (header.code == plat::NM_CLICK) {
        // A single click makes the row's commodity the current one. A click beside the rows
        // carries item -1, which rowAt turns into null.
        const int row = reinterpret_cast<plat::NotifyItemActivate&>(header).iItem;
        if (working) {
            if (const orderREC* o = rowAt(rows_.working, row)) facade_->set_curCommodityCode(spot::displayCode(o->CO_I));
        } else if (const queryTradeRec* t = rowAt(rows_.fills, row)) {
            facade_->set_curCommodityCode(spot::displayCode(t->CO_I));
        }
    }
    return 0;
}

// ---- "查委托" --------------------------------------------------------------------

void CQuery_Entrust::build(plat::Size size) {
    addFrame({0, 0, size.cx - 3, size.cy - 1}, L"委托查询");
    addLabel({8, kFilterTop, 48, kFilterTop + kFilterHeight}, L"品  种");
    makeCombo(commodity_, spot::kCommodityFilter, {50, kFilterTop, 190, kFilterTop + kFilterHeight}, true);
    addLabel({200, kFilterTop, 236, kFilterTop + kFilterHeight}, L"买/卖");
    makeCombo(buySell_, kBuySell, {238, kFilterTop, 318, kFilterTop + kFilterHeight}, false);
    makeButton(all_, kRadio0, {332, kFilterTop, 392, kFilterTop + kFilterHeight}, L"全部", plat::BS_AUTORADIOBUTTON);
    makeButton(cancellable_, kRadio1, {394, kFilterTop, 454, kFilterTop + kFilterHeight}, L"可撤",
               plat::BS_AUTORADIOBUTTON);
    // These two buttons get only a size here; their place depends on the right edge and is set by
    // the layout call at the end of build.
    makeButton(tickAll_, kTickAll, {0, 0, 60, kFilterHeight}, L"全选");
    makeButton(cancel_, kCancel, {0, 0, 60, kFilterHeight}, L"撤单");
    // This list is not owner-data: it keeps the tick boxes itself, so rebuild has to insert real
    // items and carry the ticks over.
    makeList(list_, spot::kQueryList, listRect(size), plat::LVS_SINGLESEL, plat::LVS_EX_CHECKBOXES);
    setColumns(list_, columnsOf(kOrderFormats, list_.clientRect().width(),
                                [&](int c) { return spot::orderColumnTitle(c, nameOrderType()); }));
    for (const auto& item : kBuySellItems) buySell_.addString(item);
    buySell_.setCurSel(0);
    // One radio button must start checked; rebuild reads only the other one, and unchecked means
    // all orders.
    all_.setChecked(true);
    refillCommodityFilter(commodity_, true);
    layout(size);
}

void CQuery_Entrust::layout(plat::Size size) {
    setFrame(0, {0, 0, size.cx - 3, size.cy - 1});
    // The buttons hang on the right edge: at a width of 600 the first spans 460 to 524 and the
    // second 530 to 592.
    tickAll_.move({size.cx - 140, kFilterTop, size.cx - 76, kFilterTop + kFilterHeight});
    cancel_.move({size.cx - 70, kFilterTop, size.cx - 8, kFilterTop + kFilterHeight});
    list_.move(listRect(size));
    spreadColumns(list_, size.cx);
}

void CQuery_Entrust::setFacade(CSpotTrade_Mgr* facade) {
    QueryPage::setFacade(facade);
    if (exists()) retitle();
}

void CQuery_Entrust::retitle() { list_.setColumnHeading(6, spot::orderColumnTitle(6, nameOrderType())); }

void CQuery_Entrust::refresh(int kind) {
    switch (kind) {
    case kMyOrderQuery: break;  // the pane's copy is already taken
    case kMyWeekOrderQuery: rebuild(); break;
    // New commodities change only the choices in the filter; the rows stay until the next rebuild.
    case kQueryCommodity: refillCommodityFilter(commodity_, true); break;
    // The filter is refilled before the rows are rebuilt because rebuild reads it. The rows come
    // from the week orders, whose copy CSpot_Entrust retakes on the same kind, so that page has to
    // be refreshed first.
    case kRefreshAll:
        refillCommodityFilter(commodity_, true);
        retitle();
        copies_.refresh(kMyOrderQuery);
        rebuild();
        break;
    default: break;
    }
}

void CQuery_Entrust::rebuild() {
    if (!facade_) return;
    // A combo box with nothing selected reports -1, which counts here as index 0, no restriction.
    const int buySell = std::max(0, buySell_.curSel());
    rows_ = spot::orderRows(copies_.weekOrders().list, filterCode(commodity_), buySell, cancellable_.isChecked() ? 1 : 0);
    // The ticks stay on their row positions.
    std::vector<int> ticked;
    // The ticks are read before the items are deleted, since they live in the list and would go
    // with them.
    for (int i = 0; i < list_.itemCount(); ++i)
        if (list_.check(i)) ticked.push_back(i);
    // Drawing is off while the list is emptied and filled, so the user sees one repaint and not
    // one for each row. It must be turned on again at the end.
    list_.setRedraw(false);
    list_.deleteAllItems();
    const auto decimals = [this](const std::wstring& code) { return decimalsOf(code); };
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        // Column 0 stays empty for the tick box, and the cells start at column 1. Items go in by
        // row order, so item i shows rows_[i], which the cancel button and the double click rely
        // on.
        const int item = list_.insertItem(-1, L"");
        for (int c = 1; c < spot::kOrderColumns; ++c)
            list_.setItemText(item, c, spot::orderCell(rows_[r], c, nameOrderType(), decimals));
    }
    // Positions past the new end are dropped: with ticks on 1 and 4 and only 3 rows left, just row
    // 1 is ticked again.
    for (int i : ticked)
        if (i < list_.itemCount()) list_.setCheck(i, true);
    list_.setRedraw(true);
}

// A new filter puts other orders on the same positions. The ticks are therefore cleared before
// rebuild, which would otherwise carry them over, and the button returns to its tick-all caption
// to match.
void CQuery_Entrust::filtersChanged() {
    tickAll_.setText(L"全选");
    for (int i = 0; i < list_.itemCount(); ++i) list_.setCheck(i, false);
    rebuild();
}

void CQuery_Entrust::command(int id, int code) {
    if (id == kTickAll && code == plat::BN_CLICKED) {
        // The caption is the button's only state: it names what the next press will do. Ticking
        // single rows does not change it.
        const bool tick = tickAll_.text() == L"全选";
        tickAll_.setText(tick ? L"全不选" : L"全选");
        for (int i = 0; i < list_.itemCount(); ++i) list_.setCheck(i, tick);
    } else if (id == kCancel && code == plat::BN_CLICKED) {
        spot::TickBoxes ticks;
        // Ticks are gathered by row index and ordersToCancel picks the order numbers from them.
        // When it returns none, no request is sent.
        ticks.resize(rows_.size());
        for (std::size_t i = 0; i < rows_.size(); ++i) ticks.set(i, list_.check(static_cast<int>(i)));
        const std::vector<std::int64_t> numbers = spot::ordersToCancel(rows_, ticks);
        if (!numbers.empty() && facade_) facade_->cancel_Order(numbers);
    } else if ((id == kRadio0 || id == kRadio1) && code == plat::BN_CLICKED) {
        // An automatic radio button has already switched when the click arrives, so the rebuild
        // sees the new choice.
        filtersChanged();
    } else if ((id == kBuySell || id == spot::kCommodityFilter) && code == plat::CBN_SELCHANGE) {
        filtersChanged();
    }
}

plat::LResult CQuery_Entrust::notify(int id, plat::NotifyHeader& header) {
    if (id != spot::kQueryList || header.code != plat::NM_DBLCLK || !facade_) return 0;
    const orderREC* o = rowAt(rows_, list_.nextSelected(-1));
    if (!o) return 0;
    ordersubmit closing;
    // The order itself decides the action: 1 cancels it, 2 means a closing order has been filled
    // in for the order panel, and other results do nothing.
    switch (spot::orderDoubleClick(*o, closing)) {
    case 1: facade_->cancel_Order(o->OR_N); break;
    case 2: facade_->set_OrderInfo(&closing); break;
    default: break;
    }
    return 0;
}

// ---- "查成交" --------------------------------------------------------------------

void CQuery_Trade::build(plat::Size size) {
    addFrame({0, 0, size.cx - 3, size.cy - 1}, L"委托成交");
    addLabel({8, kFilterTop, 48, kFilterTop + kFilterHeight}, L"品  种");
    makeCombo(commodity_, spot::kCommodityFilter, {50, kFilterTop, 190, kFilterTop + kFilterHeight}, true);
    addLabel({200, kFilterTop, 236, kFilterTop + kFilterHeight}, L"买/卖");
    makeCombo(buySell_, kBuySell, {238, kFilterTop, 318, kFilterTop + kFilterHeight}, false);
    makeButton(all_, kRadio0, {332, kFilterTop, 392, kFilterTop + kFilterHeight}, L"全部", plat::BS_AUTORADIOBUTTON);
    makeButton(opening_, kRadio1, {394, kFilterTop, 454, kFilterTop + kFilterHeight}, L"订立", plat::BS_AUTORADIOBUTTON);
    makeButton(closing_, kRadio2, {456, kFilterTop, 516, kFilterTop + kFilterHeight}, L"转让", plat::BS_AUTORADIOBUTTON);
    // Owner-data list without tick boxes: rows_ is the only store of the trades, and notify
    // supplies each cell.
    makeList(list_, spot::kQueryList, listRect(size), plat::LVS_SINGLESEL | plat::LVS_OWNERDATA);
    setColumns(list_, columnsOf(kTradeFormats, list_.clientRect().width(),
                                [&](int c) { return spot::tradeColumnTitle(c, nameOrderType()); }));
    for (const auto& item : kBuySellItems) buySell_.addString(item);
    buySell_.setCurSel(0);
    all_.setChecked(true);
    // Sets the radio captions and headings for the naming now in force; the captions given above
    // are only a start.
    retitle();
}

void CQuery_Trade::layout(plat::Size size) {
    setFrame(0, {0, 0, size.cx - 3, size.cy - 1});
    list_.move(listRect(size));
    spreadColumns(list_, size.cx);
}

void CQuery_Trade::setFacade(CSpotTrade_Mgr* facade) {
    QueryPage::setFacade(facade);
    if (exists()) retitle();
}

// A nonzero nameOrderType() selects the agreement wording and 0 the futures-style wording. Radio
// captions and the affected headings change together so that the page uses one set of terms.
void CQuery_Trade::retitle() {
    const bool agreed = nameOrderType() != 0;
    opening_.setText(agreed ? L"订立" : L"开仓");
    closing_.setText(agreed ? L"转让" : L"平仓");
    for (int c : {5, 8, 9}) list_.setColumnHeading(c, spot::tradeColumnTitle(c, nameOrderType()));
}

// Gives the filter value for tradeRows: 1 for opening, 2 for closing, and 0 for everything, also
// when no button is checked.
int CQuery_Trade::settleFilter() const { return opening_.isChecked() ? 1 : closing_.isChecked() ? 2 : 0; }

void CQuery_Trade::refresh(int kind) {
    switch (kind) {
    case kQueryTrade:
        // An empty trades copy leaves the rows on screen as they are.
        if (!copies_.trades().list.empty()) rebuild();
        break;
    case kQueryCommodity: refillCommodityFilter(commodity_, true); break;
    case kRefreshAll:
        refillCommodityFilter(commodity_, true);
        retitle();
        // Retakes the trades copy that the fills of CSpot_Entrust also read.
        copies_.refresh(kQueryTrade);
        if (!copies_.trades().list.empty()) rebuild();
        break;
    default: break;
    }
}

// The new rows are stored before the count is set, as the list fetches its text from them. The
// redraw is needed when the count does not change.
void CQuery_Trade::rebuild() {
    rows_ = spot::tradeRows(copies_.trades().list, filterCode(commodity_), std::max(0, buySell_.curSel()), settleFilter());
    list_.setItemCount(static_cast<int>(rows_.size()));
    list_.redrawItems(0, list_.itemCount());
}

// Each filter change rebuilds at once; there are no ticks to clear as on the order page.
void CQuery_Trade::command(int id, int code) {
    if (((id == kRadio0 || id == kRadio1 || id == kRadio2) && code == plat::BN_CLICKED) ||
        ((id == kBuySell || id == spot::kCommodityFilter) && code == plat::CBN_SELCHANGE))
        rebuild();
}

plat::LResult CQuery_Trade::notify(int id, plat::NotifyHeader& header) {
    if (id != spot::kQueryList) return 0;
    // Text is supplied with or without a facade; only the double click below requires one.
    if (header.code == plat::LVN_GETDISPINFO) {
        auto& info = reinterpret_cast<plat::NotifyListDispInfo&>(header);
        if (const queryTradeRec* t = rowAt(rows_, info.iItem))
            info.text = spot::tradeCell(*t, info.iSubItem, nameOrderType(),
                                        [this](const std::wstring& code) { return decimalsOf(code); });
    } else if (header.code == plat::NM_DBLCLK && facade_) {
        if (const queryTradeRec* t = rowAt(rows_, list_.nextSelected(-1))) {
            ordersubmit closing;
            // A trade for which no closing order can be built is ignored without a message.
            if (spot::tradeDoubleClick(*t, closing)) facade_->set_OrderInfo(&closing);
        }
    }
    return 0;
}
