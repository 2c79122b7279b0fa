#pragma once
// The order, trade, fund and commodity pages' rows and cells without their
// windows: filters, order of the rows, cell texts, the tick boxes of the
// order page and the orders its "撤单" cancels.

#include <cstdint>
#include <string>
#include <vector>

#include "pages/holding_lines.h"
#include "protocol/spot_records.h"

namespace spot {

// Time text: from the first blank on (the date dropped), or the whole text.
std::wstring timeText(const std::wstring& stored);
// A trader number followed by "00".
std::wstring traderCode(std::int64_t number);
const wchar_t* orderStatusText(int status);
bool orderCancellable(const orderREC& order);

// ---- Order page ("查委托") ------------------------------------------------------
inline constexpr int kOrderColumns = 11;
const wchar_t* orderColumnTitle(int column, int name_ordertype);
// Orders of the filters (code "全部" all, buy/sell 0 all, radio 1 only
// cancellable), latest time first.
std::vector<orderREC> orderRows(const std::vector<orderREC>& orders, const std::wstring& code, int buy_sell,
                                int cancellable_only);
std::wstring orderCell(const orderREC& order, int column, int name_ordertype, const DecimalsLookup& decimals);

// The tick boxes of the order page: kept by row position across refreshes,
// all cleared by any filter change.
class TickBoxes {
public:
    void resize(std::size_t rows);
    void set(std::size_t row, bool ticked);
    bool ticked(std::size_t row) const;
    // "全选"/"全不选": the caption after the click.
    const wchar_t* toggleAll();
    const wchar_t* caption() const { return allTicked_ ? L"全不选" : L"全选"; }
    void clear();
    std::size_t size() const { return ticks_.size(); }

private:
    std::vector<bool> ticks_;
    bool allTicked_ = false;
};

// The numbers "撤单" cancels: ticked and cancellable, in row order.
std::vector<std::int64_t> ordersToCancel(const std::vector<orderREC>& rows, const TickBoxes& ticks);

// Double-click on an order row: 1 cancel it, 2 pre-fill `closing`, 0 nothing.
int orderDoubleClick(const orderREC& order, ordersubmit& closing);

// ---- Order list page ("委托"): working orders above, the day's fills below -------
// Each list keeps its latest kMaxShownLines rows and counts them all.
struct EntrustLists {
    std::vector<orderREC> working;    // status 1 or 2, latest time first
    std::vector<queryTradeRec> fills;  // fills of orders with status 2, 3 or 6, latest first
    std::size_t allWorking = 0, allFills = 0;
};
// `fills` is the trade page's copy (null without it). Linear in the orders
// and fills (the fills are grouped by order number once); an order number
// that comes twice brings its fills once.
EntrustLists entrustLists(const std::vector<orderREC>& orders, const std::vector<queryTradeRec>* fills);
inline constexpr int kEntrustColumns = 10;
const wchar_t* workingColumnTitle(int column, int name_ordertype);
const wchar_t* fillColumnTitle(int column, int name_ordertype);
std::wstring workingCell(const orderREC& order, int column, int name_ordertype, const DecimalsLookup& decimals);
std::wstring fillCell(const queryTradeRec& fill, int column, int name_ordertype, const DecimalsLookup& decimals);

// ---- Trade page ("查成交") ------------------------------------------------------
inline constexpr int kTradeColumns = 10;
const wchar_t* tradeColumnTitle(int column, int name_ordertype);
// Radio: 0 all, 1 opening (SE_F 1), 2 closing (SE_F 2). The last trade first.
std::vector<queryTradeRec> tradeRows(const std::vector<queryTradeRec>& trades, const std::wstring& code, int buy_sell,
                                     int settle);
std::wstring tradeCell(const queryTradeRec& trade, int column, int name_ordertype, const DecimalsLookup& decimals);
bool tradeDoubleClick(const queryTradeRec& trade, ordersubmit& closing);

// ---- Fund sheet ("资金信息"): 10 rows, 4 columns ------------------------------
inline constexpr int kFundRows = 10;
std::wstring fundCell(const InformationRecord& fund, int row, int column);

// ---- Commodity sheet ("商品信息"): 5 rows, 4 columns; values only with a record
inline constexpr int kCommodityRows = 5;
std::wstring commodityCell(const GoodsInfoRecord* goods, int row, int column);

}  // namespace spot
