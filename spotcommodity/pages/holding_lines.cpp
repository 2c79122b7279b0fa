/*
 * Builds the lines of the holdings page from raw holdings and trades, and answers cell, caption
 * and closing-order questions about them. summaryLines and detailLines both pass each holding
 * through takesPart, add it to a running total and hand the lines to a LineList, which caps the
 * list and appends the total. The later functions recognise that last line by its `total` flag and
 * treat it apart from real holdings. Cell numbers, titles and alignment tables share one column
 * order.
 */
#include "pages/holding_lines.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "display/number_text.h"

namespace spot {
namespace {

std::wstring money(double value, int decimals) { return moneyText(value, decimals); }

// Looks the commodity up first and hands it back through `g`, so a true result guarantees a
// non-null `g` that the callers dereference. A missing look-up or unknown commodity drops the
// holding, even under "全部". Any other filter is a code without its "99" prefix, compared with the
// code as the record holds it.
bool takesPart(const holdingRec& h, const std::wstring& filter, const GoodsLookup& goods, const GoodsInfoRecord*& g) {
    g = goods ? goods(displayCode(h.CO_I)) : nullptr;
    if (!g) return false;
    return filter == L"全部" || h.CO_I == L"99" + filter;
}

// The deposit of one side: a percentage of the contract value, or a fixed
// amount per lot. Buyers pay the buyer's rate, sellers the seller's.
double summaryDeposit(const GoodsInfoRecord& g, double average, int quantity, double rate) {
    // With CT_S 10, average 200, 3 lots and rate 20 the percentage form gives 10 * 200 * 3 * 0.2 =
    // 1200; the fixed form gives 3 * 20 = 60.
    if (g.MA_A == 1) return g.CT_S * average * quantity * (rate / 100);
    return quantity * rate;
}

double percentDeposit(const GoodsInfoRecord& g, double price, int quantity, double rate) {
    return price * g.CT_S * quantity * (rate / 100);
}

// Quantities add and subtract without overflow: an exchange may send any
// 32-bit number, and the sum is clamped to the field's range.
std::int32_t clampedSum(std::int64_t a, std::int64_t b) {
    // The addition is done in 64 bits and only then clamped: 2147483647 plus 1 stays 2147483647
    // instead of wrapping to a negative quantity.
    const std::int64_t sum = a + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

stTradeOrder lineOf(const holdingRec& h) {
    stTradeOrder line;
    // Assigns only the holdingRec base, so the deposit, total flag and count keep their defaults
    // until the caller sets them.
    static_cast<holdingRec&>(line) = h;
    return line;
}

stTradeOrder newTotal() {
    stTradeOrder total;
    total.CO_I = kTotalCode;
    total.total = true;
    return total;
}

// Keeps the first kMaxShownLines lines and counts every one; the total
// line closes the list when there were at least two.
class LineList {
public:
    void add(stTradeOrder&& line) {
        if (lines_.size() < kMaxShownLines) lines_.push_back(std::move(line));
        ++made_;
    }
    std::vector<stTradeOrder> close(stTradeOrder&& total) {
        // A single line would only be repeated by a total, so none is added. The count comes from
        // made_, not from the kept lines, which may have been capped. The lines are moved out, so
        // a list is closed once, at the end.
        if (made_ >= 2) {
            total.count = made_;
            lines_.push_back(std::move(total));
        }
        return std::move(lines_);
    }

private:
    std::vector<stTradeOrder> lines_;
    std::size_t made_ = 0;
};

// Today's opening trades by commodity code, each code's in stored order.
using TradesByCode = std::unordered_map<std::wstring, std::vector<const queryTradeRec*>>;
// The map holds pointers into `trades`, so that vector must stay alive and unchanged while the map
// is in use.
TradesByCode openingTradesByCode(const std::vector<queryTradeRec>& trades) {
    TradesByCode byCode;
    for (const queryTradeRec& t : trades)
        if (t.SE_F != 2) byCode[t.CO_I].push_back(&t);
    return byCode;
}

}  // namespace

std::vector<stTradeOrder> summaryLines(const std::vector<holdingRec>& holdings, const std::wstring& filter,
                                       const GoodsLookup& goods) {
    LineList lines;
    stTradeOrder total = newTotal();
    for (const holdingRec& h : holdings) {
        const GoodsInfoRecord* g = nullptr;
        if (!takesPart(h, filter, goods, g)) continue;
        // Totals grow here, apart from LineList::add, so holdings past the cap are still summed.
        total.BU_H = clampedSum(total.BU_H, h.BU_H);
        total.SE_H = clampedSum(total.SE_H, h.SE_H);
        total.FL_P += h.FL_P;
        stTradeOrder line = lineOf(h);
        double deposit = 0;
        if (h.BU_H > 0) deposit = summaryDeposit(*g, h.BU_A, h.BU_H, g->BMA);
        if (h.SE_H > 0) deposit = summaryDeposit(*g, h.SE_A, h.SE_H, g->SMA);
        line.deposit = deposit;
        total.deposit += deposit;
        lines.add(std::move(line));
    }
    return lines.close(std::move(total));
}

std::vector<stTradeOrder> detailLines(const std::vector<holdingRec>& holdings, const std::vector<queryTradeRec>& trades,
                                      const std::wstring& filter, int buy_sell, const GoodsLookup& goods) {
    LineList lines;
    stTradeOrder total = newTotal();
    const bool buys = buy_sell == 0 || buy_sell == 1;
    const bool sells = buy_sell == 0 || buy_sell == 2;
    TradesByCode opening = openingTradesByCode(trades);
    // The holding is taken by value because the loop below reduces its quantities and averages as
    // trades are split off; the caller's list stays as it was.
    for (holdingRec h : holdings) {
        const GoodsInfoRecord* g = nullptr;
        if (!takesPart(h, filter, goods, g)) continue;
        std::vector<const queryTradeRec*> mine;
        // The trades are taken out of the map, so a second holding of the same commodity finds
        // none and cannot split them again. This comes after takesPart, so a filtered-out holding
        // does not use them up.
        if (const auto found = opening.find(h.CO_I); found != opening.end()) {
            mine = std::move(found->second);
            opening.erase(found);
        }
        for (const queryTradeRec* trade : mine) {
            const queryTradeRec& t = *trade;
            stTradeOrder lot = lineOf(h);
            if (t.TY == 1) {
                lot.BU_H = t.QTY;
                // The other side is zeroed because holdingCell decides between buy and sell from
                // these quantities.
                lot.SE_H = 0;
                lot.BU_A = t.PR;
                lot.deposit = percentDeposit(*g, t.PR, t.QTY, g->BMA);
                // A filtered-out side is left unreduced, which does not show: its remainder below
                // is held back by the same flag.
                if (!buys) continue;
                // Takes the lot's value out of the average, and must run before the quantity is
                // reduced on the next line. Holding 10 at 100 and splitting off 4 at 110 leaves
                // (1000 - 440) / 6, about 93.33. The test avoids a division by zero when the trade
                // uses up the whole holding.
                if (h.BU_H != t.QTY) h.BU_A = (h.BU_H * h.BU_A - t.QTY * t.PR) / (double(h.BU_H) - t.QTY);
                // The quantity is widened before it is negated, since the lowest 32-bit number has
                // no positive counterpart in 32 bits.
                h.BU_H = clampedSum(h.BU_H, -std::int64_t{t.QTY});
                // A lot is shown only while the holding covers it. Holding 3 against a trade of 5
                // leaves -2, so neither this lot nor a buy remainder is made from it.
                if (h.BU_H >= 0) {
                    total.BU_H = clampedSum(total.BU_H, t.QTY);
                    total.deposit += lot.deposit;
                    lines.add(std::move(lot));
                }
            } else {
                // Any trade type other than 1 lands here and is split off the sell side in the
                // same way.
                lot.SE_H = t.QTY;
                lot.BU_H = 0;
                lot.SE_A = t.PR;
                lot.deposit = percentDeposit(*g, t.PR, t.QTY, g->SMA);
                if (!sells) continue;
                if (h.SE_H != t.QTY) h.SE_A = (h.SE_H * h.SE_A - t.QTY * t.PR) / (double(h.SE_H) - t.QTY);
                h.SE_H = clampedSum(h.SE_H, -std::int64_t{t.QTY});
                if (h.SE_H >= 0) {
                    total.SE_H = clampedSum(total.SE_H, t.QTY);
                    total.deposit += lot.deposit;
                    lines.add(std::move(lot));
                }
            }
        }
        // What the trades did not account for becomes one line at the recomputed average; without
        // any split this is the holding's own quantity and average.
        if (h.BU_H > 0 && buys) {
            stTradeOrder rest = lineOf(h);
            rest.SE_H = 0;
            rest.deposit = percentDeposit(*g, h.BU_A, h.BU_H, g->BMA);
            total.BU_H = clampedSum(total.BU_H, rest.BU_H);
            total.deposit += rest.deposit;
            lines.add(std::move(rest));
        }
        if (h.SE_H > 0 && sells) {
            stTradeOrder rest = lineOf(h);
            rest.BU_H = 0;
            rest.deposit = percentDeposit(*g, h.SE_A, h.SE_H, g->SMA);
            total.SE_H = clampedSum(total.SE_H, rest.SE_H);
            total.deposit += rest.deposit;
            lines.add(std::move(rest));
        }
    }
    // The detail list has a single quantity column, which prefers BU_H, so with both sides shown
    // the total is folded into it: 6 bought and 4 sold show as 10. With one side filtered out, the
    // other side's sum is shown as it is.
    if (buy_sell == 0) total.BU_H = clampedSum(total.BU_H, total.SE_H);
    return lines.close(std::move(total));
}

std::size_t linesLeftOut(const std::vector<stTradeOrder>& lines) {
    // Without a total line there were fewer than two lines, so nothing can have been cut.
    if (lines.empty() || !lines.back().total) return 0;
    // The total line is not itself a holding line: 10001 entries with a count of 10050 mean 10000
    // shown and 50 left out.
    const std::size_t shown = lines.size() - 1;
    return lines.back().count > shown ? lines.back().count - shown : 0;
}

std::wstring boundedCaption(const std::wstring& caption, std::size_t shown, std::size_t all) {
    if (shown >= all) return caption;
    return caption + L"（共" + std::to_wstring(all) + L"条，仅显示" + std::to_wstring(shown) + L"条）";
}

namespace {
constexpr const wchar_t* kSummaryTitles[kSummaryColumns] = {L"商品码",   L"交易码",   L"买订货", L"买均价",
                                                            L"卖订货",   L"卖均价",   L"占用订金", L"订货盈亏",
                                                            L"买可转",   L"卖可转",   L"实时盈亏"};
constexpr bool kSummaryRight[kSummaryColumns] = {true, true, true, false, true, false, false, false, true, true, false};
constexpr const wchar_t* kDetailTitles[kDetailColumns] = {L"商品码", L"交易码",   L"订货量(批)", L"买/卖",
                                                          L"价格",   L"占用订金", L"抵顶数量"};
constexpr bool kDetailRight[kDetailColumns] = {true, true, true, true, false, false, true};
}  // namespace

const wchar_t* holdingColumnTitle(int mode, int column) {
    // Mode 0 is the summary and any other mode the detail list; a column outside the list has an
    // empty title.
    if (mode == 0) return column >= 0 && column < kSummaryColumns ? kSummaryTitles[column] : L"";
    return column >= 0 && column < kDetailColumns ? kDetailTitles[column] : L"";
}

bool holdingColumnRight(int mode, int column) {
    if (mode == 0) return column >= 0 && column < kSummaryColumns && kSummaryRight[column];
    return column >= 0 && column < kDetailColumns && kDetailRight[column];
}

std::wstring holdingCell(int mode, const std::vector<stTradeOrder>& lines, std::size_t row, int column,
                         const DecimalsLookup& decimals) {
    if (row >= lines.size()) return {};
    const stTradeOrder& line = lines[row];
    const std::wstring code = cellText(displayCode(line.CO_I));
    const int d = line.total ? 2 : (decimals ? decimals(code) : 2);
    if (column == 0) return line.total ? std::wstring(kTotalCode) : code;
    if (column == 1) return line.total ? L"共" + std::to_wstring(line.count) + L"条" : cellText(line.CU_I);
    if (mode == 0) {
        switch (column) {
        case 2: return std::to_wstring(line.BU_H);
        // The total runs across commodities, so an average price would mean nothing there and
        // stays blank.
        case 3: return line.total ? L"" : money(line.BU_A, d);
        case 4: return std::to_wstring(line.SE_H);
        case 5: return line.total ? L"" : money(line.SE_A, d);
        case 6: return money(line.deposit, 2);
        case 7: return money(line.FL_P, 2);
        case 8: return line.total ? L"" : std::to_wstring(line.B_V_H);
        case 9: return line.total ? L"" : std::to_wstring(line.S_V_H);
        case 10: return line.total ? L"" : money(line.NP_PF, 2);
        default: return {};
        }
    }
    switch (column) {
    case 2: return std::to_wstring(line.BU_H >= 1 ? line.BU_H : line.SE_H);
    case 3:
        if (line.total) return {};
        return line.BU_H > 0 ? L"买入" : line.SE_H > 0 ? L"卖出" : L"";
    case 4:
        if (line.total) return {};
        if (line.BU_H >= 1) return money(line.BU_A, d);
        if (line.SE_H >= 1) return money(line.SE_A, d);
        // Reached by a lot with no quantity on either side: there is no side to take a price from,
        // so only the currency sign appears.
        return L"￥";
    case 5: return money(line.deposit, 2);
    case 6: return line.total ? L"" : std::to_wstring(line.GO_Q);
    default: return {};
    }
}

std::vector<stTradeOrder> selectedHoldings(const std::vector<stTradeOrder>& lines,
                                           const std::vector<std::size_t>& rows) {
    std::vector<stTradeOrder> out;
    for (std::size_t row : rows) {
        // Row numbers outside the list are skipped, as the selection is passed in separately from
        // the lines.
        if (row >= lines.size()) continue;
        const stTradeOrder& line = lines[row];
        if (line.total || line.CO_I == kTotalCode) continue;
        if (line.BU_H > 0 || line.SE_H > 0) out.push_back(line);
    }
    return out;
}

bool closingOrderFor(const stTradeOrder& line, ordersubmit& out) {
    if (line.total || line.CO_I == kTotalCode) return false;
    // A line with nothing held (an exchange may report 0 or a negative
    // quantity) has nothing to close: no order of 0 or fewer lots.
    if (line.BU_H <= 0 && line.SE_H <= 0) return false;
    // `out` is reset only after the checks, so a false result leaves it untouched.
    out = ordersubmit{};
    out.COMMODITY_ID = line.CO_I;
    // A buy holding is closed by selling (2) and a sell holding by buying (1). When a line holds
    // both, the buy side is the one closed: 3 bought and 2 sold give a sell order of 3.
    out.QTY = line.BU_H > 0 ? line.BU_H : line.SE_H;
    out.BUY_SELL = line.BU_H > 0 ? 2 : 1;
    out.SETTLE_BASIS = 2;
    return true;
}

void heldQuantities(const std::vector<holdingRec>& holdings, const std::wstring& code, long& buy, long& sell) {
    for (const holdingRec& h : holdings) {
        // Only the record's code is converted, so `code` must already be in display form.
        if (displayCode(h.CO_I) != code) continue;
        buy = h.BU_H;
        sell = h.SE_H;
    }
}

}  // namespace spot
