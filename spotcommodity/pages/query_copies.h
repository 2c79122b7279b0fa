#pragma once
// The query pages' own copies of the stored results, refreshed by result
// kind, and the look-ups the facade's getters are answered from (commodity
// record and decimals, held quantities, fund record, orders and trades).
//
// Threads: user-interface thread; the copies are taken from the result
// store under its lock.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "protocol/spot_records.h"

namespace spot {

class QueryCopies {
public:
    // Copies the stored result of `kind` (500: every one).
    void refresh(int kind);

    GoodsInfoRecord* commodity(const std::wstring& display_code);
    GoodsInfoRecordOutput& commodities() { return commodities_; }
    int decimals(const std::wstring& display_code);
    // Held quantities from the holdings copy (taken first when it is empty);
    // no holding leaves both unchanged.
    void volPosition(const std::wstring& display_code, long& buy, long& sell);
    const InformationRecord* fund() const { return hasFund_ ? &fund_ : nullptr; }
    const orderREC* order(std::int64_t number) const;
    const my_order_queryOutput& orders() const { return orders_; }
    const my_order_queryOutput& weekOrders() const { return weekOrders_; }
    queryTradeRec* tradeOfOrder(std::int64_t order_number);
    queryTradeOutput& trades() { return trades_; }
    const holding_queryOutput& holdings() const { return holdings_; }

private:
    // The first record of each display code, by position: every holding
    // line looks its commodity up, so the look-up does not walk the list.
    // Rebuilt whenever a new list is copied in, and when a look-up finds it
    // out of date (the list is handed out for writing).
    void indexCommodities();

    GoodsInfoRecordOutput commodities_;
    std::unordered_map<std::wstring, std::size_t> commodityIndex_;
    holding_queryOutput holdings_;
    InformationRecord fund_;
    bool hasFund_ = false;
    queryTradeOutput trades_;
    my_order_queryOutput orders_;
    my_order_queryOutput weekOrders_;
};

}  // namespace spot
