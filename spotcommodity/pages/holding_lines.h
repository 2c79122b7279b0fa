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
    std::size_t count = 0;  // the total line: how many lines it sums
};

// A list shows at most this many lines (the total line besides). The total
// line sums every line made, and its count says how many there were, so
// the page can tell the user that only the first ones are shown.
inline constexpr std::size_t kMaxShownLines = 10000;
// The lines the total line sums beyond those kept in `lines`; 0 when every
// one is shown.
std::size_t linesLeftOut(const std::vector<stTradeOrder>& lines);
// A list's frame caption: as it is when every line is shown, else followed
// by how many lines there are and how many are shown.
std::wstring boundedCaption(const std::wstring& caption, std::size_t shown, std::size_t all);

inline constexpr const wchar_t* kTotalCode = L"合计";

// The commodity record of a display code, or null.
using GoodsLookup = std::function<const GoodsInfoRecord*(const std::wstring&)>;
// The price decimals of a display code.
using DecimalsLookup = std::function<int(const std::wstring&)>;


// Both take time linear in the holdings and trades. Buy/sell filter: 0 all,
// 1 buy, 2 sell. In the detail lines each opening trade of today is split
// off the first holding of its commodity that is shown; a trade belongs to
// one position and is never counted twice.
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
