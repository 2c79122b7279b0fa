/*
 * Prepares the query pages' content: which orders and trades are listed and in what order, what
 * each cell says, and what ticking or double-clicking a row leads to. Records are first filtered
 * and sorted into row vectors, and the cell functions then turn one record and a column number
 * into text. Titles and cells are matched only by column number, so a moved column must be moved
 * in both. Row positions also tie TickBoxes to the order rows. The fund and commodity sheets are
 * fixed grids instead, with labels and values taken from one record.
 */
#include "pages/query_rows.h"

#include <algorithm>
#include <unordered_map>

#include "display/number_text.h"
#include "panel/order_entry_rules.h"

namespace spot {
namespace {

std::wstring fixed(double value, int decimals) { return fixedText(value, decimals); }
std::wstring money(double value, int decimals) { return moneyText(value, decimals); }

// Without a look-up, prices fall back to two decimals.
int decimalsOf(const DecimalsLookup& decimals, const std::wstring& code) { return decimals ? decimals(code) : 2; }

bool codeMatches(const std::wstring& server_code, const std::wstring& filter) {
    // The filter is the code without its "99" prefix, or "全部" to let every code through.
    return filter == L"全部" || server_code == L"99" + filter;
}

const wchar_t* buySellWord(int type) { return type == 1 ? L"买入" : type == 2 ? L"卖出" : L""; }

std::wstring settleWordOf(int se_f, int name_ordertype) {
    if (name_ordertype == 1) return se_f == 1 ? L"订立" : L"转让";
    return se_f == 1 ? L"开仓" : L"平仓";
}

}  // namespace

std::wstring timeText(const std::wstring& stored) {
    const auto blank = stored.find(L' ');
    // The cut starts at the blank, not after it, so "day 09:30:00" becomes " 09:30:00". A text
    // without a blank is returned whole.
    return blank == std::wstring::npos ? stored : stored.substr(blank);
}

// The "00" is appended as text, not added as a number: 123 becomes "12300".
std::wstring traderCode(std::int64_t number) { return std::to_wstring(number) + L"00"; }

const wchar_t* orderStatusText(int status) {
    switch (status) {
    case 1: return L"已委托";
    case 2: return L"部分成交";
    case 3: return L"全部成交";
    case 5: return L"全部撤单";
    case 6: return L"部分成交后撤单";
    // A status without a wording, such as 4, shows as blank.
    default: return L"";
    }
}

// Only a working order, untouched or partly filled, can be cancelled, and it needs a positive
// number to be cancelled by.
bool orderCancellable(const orderREC& order) { return order.OR_N > 0 && (order.STA == 1 || order.STA == 2); }

const wchar_t* orderColumnTitle(int column, int name_ordertype) {
    static constexpr const wchar_t* kTitles[kOrderColumns] = {L"选择", L"委托号", L"时间", L"交易码",
                                                              L"商品码", L"买/卖",  L"",     L"价格",
                                                              L"数量", L"未成交", L"状态"};
    // This title depends on the wording setting, so its slot in the table is left empty and it is
    // answered before the table is read.
    if (column == 6) return name_ordertype != 0 ? L"订立/转让" : L"开仓/平仓";
    return column >= 0 && column < kOrderColumns ? kTitles[column] : L"";
}

std::vector<orderREC> orderRows(const std::vector<orderREC>& orders, const std::wstring& code, int buy_sell,
                                int cancellable_only) {
    std::vector<orderREC> rows;
    for (const orderREC& order : orders) {
        if (!codeMatches(order.CO_I, code)) continue;
        // For this filter and the next, 0 means no restriction.
        if (buy_sell != 0 && order.TYPE != buy_sell) continue;
        if (cancellable_only != 0 && order.STA != 1 && order.STA != 2) continue;
        rows.push_back(order);
    }
    // Times are compared as text, so newest first holds only for stored times of fixed width with
    // the largest unit in front. The stable sort keeps orders with equal times in stored order.
    std::stable_sort(rows.begin(), rows.end(), [](const orderREC& a, const orderREC& b) { return a.TIME > b.TIME; });
    return rows;
}

std::wstring orderCell(const orderREC& order, int column, int name_ordertype, const DecimalsLookup& decimals) {
    // The cleaned display code is both shown and used for the decimals, so the look-up must accept
    // that form.
    const std::wstring code = cellText(displayCode(order.CO_I));
    switch (column) {
    case 1: return std::to_wstring(order.OR_N);
    case 2: return cellText(timeText(order.TIME));
    case 3: return traderCode(order.TR_I);
    case 4: return code;
    case 5: return buySellWord(order.TYPE);
    case 6: return settleWordOf(order.SE_F, name_ordertype);
    case 7: return money(order.PRI, decimalsOf(decimals, code));
    case 8: return std::to_wstring(order.QTY);
    case 9: return std::to_wstring(order.BAL);
    case 10: return orderStatusText(order.STA);
    // Column 0 is the tick-box column and has no text of its own.
    default: return {};
    }
}

// Ticks belong to positions, not orders: the surviving positions keep theirs and new ones start
// unticked. If the rows behind them change, the old ticks would apply to other orders unless they
// are cleared.
void TickBoxes::resize(std::size_t rows) { ticks_.resize(rows, false); }

void TickBoxes::set(std::size_t row, bool ticked) {
    if (row < ticks_.size()) ticks_[row] = ticked;
}

bool TickBoxes::ticked(std::size_t row) const { return row < ticks_.size() && ticks_[row]; }

const wchar_t* TickBoxes::toggleAll() {
    // Flips the remembered flag without looking at the single boxes. After one box is unticked by
    // hand, the next call still clears all the others.
    allTicked_ = !allTicked_;
    std::fill(ticks_.begin(), ticks_.end(), allTicked_);
    return caption();
}

void TickBoxes::clear() {
    // The flag is reset with the boxes; otherwise the next toggleAll would clear an already empty
    // list instead of ticking it.
    allTicked_ = false;
    std::fill(ticks_.begin(), ticks_.end(), false);
}

// `rows` must be in the order the boxes were ticked in, as the two are paired by position. Each
// order is checked again, so a ticked order that is already filled or withdrawn is left out.
std::vector<std::int64_t> ordersToCancel(const std::vector<orderREC>& rows, const TickBoxes& ticks) {
    std::vector<std::int64_t> ids;
    for (std::size_t row = 0; row < rows.size(); ++row)
        if (ticks.ticked(row) && orderCancellable(rows[row])) ids.push_back(rows[row].OR_N);
    return ids;
}

// Returns 0 for nothing to do, 1 when the order can be cancelled, and 2 when `closing` has been
// filled in. The cancel test comes first, so a working opening order leads to a cancel and not to
// a closing order. `closing` is written only for 2.
int orderDoubleClick(const orderREC& order, ordersubmit& closing) {
    if (order.OR_N <= 0) return 0;
    if (orderCancellable(order)) return 1;
    if (order.SE_F != 1) return 0;
    closing = ordersubmit{};
    closing.COMMODITY_ID = order.CO_I;
    // Closing takes the opposite side: a buy order (1) gives a sell (2), anything else a buy.
    closing.BUY_SELL = order.TYPE == 1 ? 2 : 1;
    closing.QTY = order.QTY;
    closing.SETTLE_BASIS = 2;
    return 2;
}

// Splits the orders into those still working and the fills of those that traded, each newest
// first. A null `fills` leaves the fill list empty.
EntrustLists entrustLists(const std::vector<orderREC>& orders, const std::vector<queryTradeRec>* fills) {
    EntrustLists lists;
    // Each order number's fills, from the last stored to the first.
    std::unordered_map<std::int64_t, std::vector<const queryTradeRec*>> fillsOf;
    // Walking backwards puts the last stored fill first, and the stable sort below keeps that
    // order among an order's fills with equal times. The map points into *fills, and copies are
    // made only for the result.
    if (fills)
        for (auto it = fills->rbegin(); it != fills->rend(); ++it) fillsOf[it->OR_N].push_back(&*it);
    for (const orderREC& order : orders) {
        if (order.STA == 1 || order.STA == 2) lists.working.push_back(order);
        // Only partly filled, filled, and partly filled then withdrawn orders contribute fills. A
        // partly filled order (2) thus appears in both lists.
        if (order.STA != 3 && order.STA != 2 && order.STA != 6) continue;
        const auto found = fillsOf.find(order.OR_N);
        if (found == fillsOf.end()) continue;
        for (const queryTradeRec* fill : found->second) lists.fills.push_back(*fill);
        // Removing the entry keeps an order number that occurs twice from listing its fills twice.
        fillsOf.erase(found);
    }
    std::stable_sort(lists.working.begin(), lists.working.end(),
                     [](const orderREC& a, const orderREC& b) { return a.TIME > b.TIME; });
    std::stable_sort(lists.fills.begin(), lists.fills.end(),
                     [](const queryTradeRec& a, const queryTradeRec& b) { return a.TI > b.TI; });
    // The full counts are taken before the lists are cut, so a caption can still tell how many
    // there were. The cut follows the sort, so the oldest entries are the ones dropped.
    lists.allWorking = lists.working.size();
    lists.allFills = lists.fills.size();
    if (lists.working.size() > kMaxShownLines) lists.working.resize(kMaxShownLines);
    if (lists.fills.size() > kMaxShownLines) lists.fills.resize(kMaxShownLines);
    return lists;
}

const wchar_t* workingColumnTitle(int column, int name_ordertype) {
    // The order page's columns without its tick-box column.
    return orderColumnTitle(column + 1, name_ordertype);
}

const wchar_t* fillColumnTitle(int column, int name_ordertype) {
    static constexpr const wchar_t* kTitles[kEntrustColumns] = {L"成交号", L"委托号", L"时间", L"交易码", L"商品码",
                                                                L"买/卖",  L"",       L"价格", L"数量",   L""};
    const bool words = name_ordertype != 0;
    if (column == 6) return words ? L"订立/转让" : L"开仓/平仓";
    // Like column 6, this title follows the wording setting, which is why both slots in the table
    // are empty.
    if (column == 9) return words ? L"订立价" : L"开仓价";
    return column >= 0 && column < kEntrustColumns ? kTitles[column] : L"";
}

std::wstring workingCell(const orderREC& order, int column, int name_ordertype, const DecimalsLookup& decimals) {
    // The shift by one must match workingColumnTitle: column 0 here is the order number, column 1
    // of the order page.
    return orderCell(order, column + 1, name_ordertype, decimals);
}

std::wstring fillCell(const queryTradeRec& fill, int column, int name_ordertype, const DecimalsLookup& decimals) {
    const std::wstring code = cellText(displayCode(fill.CO_I));
    switch (column) {
    case 0: return std::to_wstring(fill.TR_N);
    case 1: return std::to_wstring(fill.OR_N);
    case 2: return cellText(timeText(fill.TI));
    case 3: return traderCode(fill.FI_I);
    case 4: return code;
    case 5: return buySellWord(fill.TY);
    case 6: return settleWordOf(fill.SE_F, name_ordertype);
    case 7: return money(fill.PR, decimalsOf(decimals, code));
    case 8: return std::to_wstring(fill.QTY);
    // A closing fill shows the price its position was opened at; an opening
    // fill opened the position at its own price (a zero would read as a
    // position opened for nothing).
    case 9: return money(fill.SE_F == 2 ? fill.O_PR : fill.PR, decimalsOf(decimals, code));
    default: return {};
    }
}

const wchar_t* tradeColumnTitle(int column, int name_ordertype) {
    const bool words = name_ordertype != 0;
    switch (column) {
    case 0: return L"成交号";
    case 1: return L"时间";
    case 2: return L"交易码";
    case 3: return L"商品码";
    case 4: return L"买/卖";
    case 5: return words ? L"订立/转让" : L"开仓/平仓";
    case 6: return L"价格";
    case 7: return L"数量";
    case 8: return words ? L"转让盈亏" : L"平仓盈亏";
    case 9: return words ? L"订立价" : L"开仓价";
    default: return L"";
    }
}

std::vector<queryTradeRec> tradeRows(const std::vector<queryTradeRec>& trades, const std::wstring& code, int buy_sell,
                                     int settle) {
    std::vector<queryTradeRec> rows;
    // No sort is done: walking the stored list backwards puts the last stored trade on top.
    for (auto it = trades.rbegin(); it != trades.rend(); ++it) {
        if (!codeMatches(it->CO_I, code)) continue;
        if (buy_sell != 0 && it->TY != buy_sell) continue;
        // 0 lists opening and closing trades alike; other values must equal the trade's own SE_F.
        if (settle != 0 && it->SE_F != settle) continue;
        rows.push_back(*it);
    }
    return rows;
}

std::wstring tradeCell(const queryTradeRec& trade, int column, int name_ordertype, const DecimalsLookup& decimals) {
    const std::wstring code = cellText(displayCode(trade.CO_I));
    switch (column) {
    case 0: return std::to_wstring(trade.TR_N);
    case 1: return cellText(timeText(trade.TI));
    case 2: return traderCode(trade.FI_I);
    case 3: return code;
    case 4: return buySellWord(trade.TY);
    case 5: return settleWordOf(trade.SE_F, name_ordertype);
    case 6: return money(trade.PR, decimalsOf(decimals, code));
    case 7: return std::to_wstring(trade.QTY);
    case 8: return money(trade.LIQPL, decimalsOf(decimals, code));
    case 9: return money(trade.O_PR, decimalsOf(decimals, code));
    default: return {};
    }
}

bool tradeDoubleClick(const queryTradeRec& trade, ordersubmit& closing) {
    // Only an opening trade leaves something to close; for the rest `closing` stays as it was.
    if (trade.SE_F != 1) return false;
    closing = ordersubmit{};
    closing.COMMODITY_ID = trade.CO_I;
    closing.BUY_SELL = trade.TY == 1 ? 2 : 1;
    closing.QTY = trade.QTY;
    closing.SETTLE_BASIS = 2;
    return true;
}

namespace {

// Display columns of a text: a CJK character takes two.
int displayWidth(const std::wstring& text) {
    int width = 0;
    for (wchar_t c : text) width += c >= 0x2E80 ? 2 : 1;
    return width;
}

std::wstring fundLabel(const wchar_t* label) {
    std::wstring text = label;
    // The signed labels are indented so that they stand in from the unsigned ones, then padded to
    // 21 columns. "+上日保证金" takes 7 blanks and 11 columns of text, 18 in all, and gets 3 more
    // blanks. An empty label becomes 21 blanks.
    if (!text.empty() && text[0] == L'+') text.insert(0, 7, L' ');
    else if (!text.empty() && text[0] == L'-') text.insert(0, 6, L' ');
    const int width = displayWidth(text);
    if (width < 21) text.append(static_cast<std::size_t>(21 - width), L' ');
    return text;
}

// Each value is a pointer to a member, so one table describes the sheet for any record. Null marks
// a cell that has no plain number behind it.
struct FundRow {
    const wchar_t* left;
    double InformationRecord::*leftValue;
    const wchar_t* right;
    double InformationRecord::*rightValue;
};

// fundCell treats rows 0 and 9 specially by number, so inserting or moving a row means changing
// those tests too.
constexpr FundRow kFundSheet[kFundRows] = {
    {L"摊位代码", nullptr, L"", nullptr},
    {L"期初余额", &InformationRecord::IF, L"", nullptr},
    {L"+上日保证金", &InformationRecord::CM, L"-当日保证金", &InformationRecord::RM},
    {L"+上日浮亏", &InformationRecord::CF, L"-当日浮亏", &InformationRecord::RF},
    {L"+出入金", &InformationRecord::IOF, L"-委托冻结资金", &InformationRecord::OR_F},
    {L"+当日转让盈亏", &InformationRecord::PL, L"-其他冻结资金", &InformationRecord::OT_F},
    {L"+其他变化", &InformationRecord::OC, L"-当日手续费", &InformationRecord::FEE},
    {L"当日可用资金", &InformationRecord::UF, L"", nullptr},
    {L"订货盈亏", &InformationRecord::HPF, L"质押资金", &InformationRecord::PGF},
    {L"当前权益", &InformationRecord::EQT, L"资金安全率", nullptr},
};

}  // namespace

std::wstring fundCell(const InformationRecord& fund, int row, int column) {
    if (row < 0 || row >= kFundRows) return {};
    const FundRow& r = kFundSheet[row];
    switch (column) {
    case 0: return fundLabel(r.left);
    // Row 0 shows a text and has a null leftValue, so it must be caught before the pointer is
    // used. Any new row needs a leftValue, as this column has no null test.
    case 1: return row == 0 ? cellText(fund.FI) : fixed(fund.*r.leftValue, 2);
    case 2: return fundLabel(r.right);
    case 3:
        // The exchange reports no safety rate; the sheet shows its fixed text.
        if (row == 9) return L"99.99999%";
        return r.rightValue ? fixed(fund.*r.rightValue, 2) : L"";
    default: return {};
    }
}

namespace {

std::wstring feeText(double method, double value) {
    // The percentage form stores a fraction here: 0.0005 shows as "0.05%". Other methods show the
    // value as an amount.
    if (method == 1.0) return fixed(value * 100, 2) + L"%";
    return money(value, 2);
}

std::wstring marginText(int method, double value) {
    // Unlike the fee, this value is already a percentage, as summaryDeposit also takes it: 20
    // shows as "20%".
    if (method == 1) return fixed(value, 0) + L"%";
    return money(value, 2);
}

}  // namespace

std::wstring commodityCell(const GoodsInfoRecord* goods, int row, int column) {
    static constexpr const wchar_t* kLeft[kCommodityRows] = {L"商品码", L"商品名称", L"当日涨幅上限", L"当日跌幅下限",
                                                             L"卖方保证金标准"};
    static constexpr const wchar_t* kRight[kCommodityRows] = {L"最后交易日", L"交易服务费标准(元/手)",
                                                              L"交收服务费标准(元/手)", L"买方保证金标准", L""};
    if (row < 0 || row >= kCommodityRows) return {};
    if (column == 0) return kLeft[row];
    if (column == 2) return kRight[row];
    // The labels are answered above this test, so without a commodity the sheet keeps its labels
    // and only the values are blank.
    if (!goods) return {};
    // Price limits are shown with as many decimals as the commodity's price step calls for.
    const int d = decimalsForStep(goods->SPREAD);
    if (column == 1) {
        switch (row) {
        case 0: return cellText(goods->CO_I);
        case 1: return cellText(goods->CO_N);
        case 2: return money(goods->SP_U, d);
        case 3: return money(goods->SP_D, d);
        // Row 4 is the only one left here, since the row range was checked above.
        default: return marginText(goods->MA_A, goods->SMA);
        }
    }
    if (column == 3) {
        switch (row) {
        case 0: return cellText(goods->L_SET);
        case 1: return feeText(goods->FE_A, goods->BCFFE);
        case 2: return feeText(goods->SFE_A, goods->TM_SET);
        case 3: return marginText(goods->MA_A, goods->BMA);
        default: return {};
        }
    }
    return {};
}

}  // namespace spot
