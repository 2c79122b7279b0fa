#include "pages/query_copies.h"

#include "pages/holding_lines.h"
#include "panel/order_entry_rules.h"
#include "protocol/operation_table.h"
#include "store/query_result.h"

namespace spot {

void QueryCopies::refresh(int kind) {
    QueryResult* store = QueryResult::instance();
    const bool all = kind == kRefreshAll;
    if (all || kind == kQueryCommodity) {
        GoodsInfoRecordOutput copy;
        store->get_commodities(copy);
        // An empty reply keeps the list the panel and pages were built from.
        if (!copy.list.empty() || commodities_.list.empty()) {
            commodities_ = std::move(copy);
            indexCommodities();
        }
    }
    if (all || kind == kHoldingQuery) store->get_holdings(holdings_);
    if (all || kind == kFirmInfo) {
        firm_infoOutput firm;
        store->get_firm(firm);
        if (!firm.list.empty()) {
            fund_ = firm.list.front();
            hasFund_ = true;
        }
    }
    if (all || kind == kQueryTrade) store->get_trades(trades_);
    if (all || kind == kMyOrderQuery) store->get_orders_today(orders_);
    if (all || kind == kMyWeekOrderQuery) store->get_orders_week(weekOrders_);
}

void QueryCopies::indexCommodities() {
    commodityIndex_.clear();
    for (std::size_t i = 0; i < commodities_.list.size(); ++i)
        commodityIndex_.emplace(displayCode(commodities_.list[i].CO_I), i);
}

GoodsInfoRecord* QueryCopies::commodity(const std::wstring& display_code) {
    // Records may carry the code in either form; the look-up is by display code.
    const std::wstring wanted = displayCode(display_code);
    const auto valid = [&](std::size_t at) {
        return at < commodities_.list.size() && displayCode(commodities_.list[at].CO_I) == wanted;
    };
    const auto found = commodityIndex_.find(wanted);
    if (found != commodityIndex_.end() && valid(found->second)) return &commodities_.list[found->second];
    // The index missed, or its position no longer holds the code: the list
    // was handed out for writing since. A walk tells, and finding the code
    // means the index is out of date.
    for (std::size_t i = 0; i < commodities_.list.size(); ++i) {
        if (!valid(i)) continue;
        indexCommodities();
        return &commodities_.list[i];
    }
    return nullptr;
}

int QueryCopies::decimals(const std::wstring& display_code) {
    const GoodsInfoRecord* g = commodity(display_code);
    return g ? decimalsForStep(g->SPREAD) : 2;
}

void QueryCopies::volPosition(const std::wstring& display_code, long& buy, long& sell) {
    if (holdings_.list.empty()) QueryResult::instance()->get_holdings(holdings_);
    heldQuantities(holdings_.list, display_code, buy, sell);
}

const orderREC* QueryCopies::order(std::int64_t number) const {
    for (const orderREC& o : orders_.list)
        if (o.OR_N == number) return &o;
    return nullptr;
}

queryTradeRec* QueryCopies::tradeOfOrder(std::int64_t order_number) {
    for (queryTradeRec& t : trades_.list)
        if (t.OR_N == order_number) return &t;
    return nullptr;
}

}  // namespace spot
