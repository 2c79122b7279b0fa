#pragma once
// The holdings page's lines without its window: the summary with its total
// line, the detail lots split off by today's opening trades, the cell texts,
// the selection handed to the quick orders and the closing order of a
// double-click.

#include <functional>
#include <string>
#include <vector>

#include "conditions/condition_rules.h"  // displayCode
#include "protocol/spot_records.h"

namespace spot {

// One shown holdings line: a holding plus the deposit it ties up.
struct stTradeOrder : holdingRec {
    double deposit = 0;
    bool total = false;
};

inline constexpr const wchar_t* kTotalCode = L"合计";

// The commodity record of a display code, or null.
using GoodsLookup = std::function<const GoodsInfoRecord*(const std::wstring&)>;
// The price decimals of a display code.
using DecimalsLookup = std::function<int(const std::wstring&)>;


// Buy/sell filter: 0 all, 1 buy, 2 sell.
std::vector<stTradeOrder> summaryLines(const std::vector<holdingRec>& holdings, const std::wstring& filter,
                                       const GoodsLookup& goods);
std::vector<stTradeOrder> detailLines(const std::vector<holdingRec>& holdings, const std::vector<queryTradeRec>& trades,
                                      const std::wstring& filter, int buy_sell, const GoodsLookup& goods);

inline constexpr int kSummaryColumns = 11;
inline constexpr int kDetailColumns = 7;
const wchar_t* holdingColumnTitle(int mode, int column);
// Right-aligned columns (the others are left-aligned).
bool holdingColumnRight(int mode, int column);
std::wstring holdingCell(int mode, const std::vector<stTradeOrder>& lines, std::size_t row, int column,
                         const DecimalsLookup& decimals);

// Copies of the selected lines with a quantity, the total line left out.
std::vector<stTradeOrder> selectedHoldings(const std::vector<stTradeOrder>& lines, const std::vector<std::size_t>& rows);
// The closing order a double-click on `line` pre-fills; false for the total
// and for a line that holds nothing (both quantities 0 or below).
bool closingOrderFor(const stTradeOrder& line, ordersubmit& out);
// Held quantities of a display code; the last matching holding wins, no
// match leaves both unchanged.
void heldQuantities(const std::vector<holdingRec>& holdings, const std::wstring& code, long& buy, long& sell);

}  // namespace spot
