#pragma once
// The rules of conditional orders as plain functions: reading a price
// condition, the opening and time tests, the order a condition sends, the
// trading day of a moment and the condition's text. No store, no lock.

#include <ctime>
#include <optional>
#include <string>

#include "conditions/condition_rec.h"
#include "protocol/spot_records.h"

namespace spot {

struct PriceCondition {
    int kind = 1;        // 1 LAST, 2 BID, 3 OFFER
    int count = 1;       // N consecutive qualifying updates
    int comparison = 0;  // 0: price >= threshold, otherwise price <= threshold
    double threshold = 0;
};

// Missing or unreadable numbers keep the defaults above.
PriceCondition parsePriceCondition(const std::wstring& idx_text);
// "kind N comparison threshold", the threshold with two decimals.
std::wstring formatPriceCondition(const PriceCondition& condition);

double priceOfKind(const commodityDataRec& record, int kind);
bool priceConditionHolds(const PriceCondition& condition, double price);

// The moment of a time-of-day condition (its idx_text); 0 when unreadable.
std::time_t conditionTime(const std::wstring& idx_text);

// 09:00 and 19:00 (any second), 13:30 from its second 1 on; local time.
bool openingReached(std::time_t now);
// The local hour and minute of `now` equal those of `target` and its second
// is not below the target's.
bool timeOfDayReached(std::time_t now, std::time_t target);

// No commodity of a spot exchange is priced anywhere near this; a market
// reply beyond it is a fault, never an order.
inline constexpr double kMaxOrderPrice = 1e9;
// An order's price is above this, as the order panel asks: nothing smaller
// (a subnormal number from a market reply among them) is a price.
inline constexpr double kMinOrderPrice = 0.001;
// A price an order can carry: finite, above kMinOrderPrice, not above kMaxOrderPrice,
// and within the day's limits (SP_D to SP_U) of `goods` when given and set.
bool orderablePrice(double price, const GoodsInfoRecord* goods = nullptr);
// The order a firing condition sends, or nothing when its price is not
// orderable (no market record, no limit in the commodity list, a price of 0,
// below 0 or not finite) or there is no session.
std::optional<ordersubmit> conditionOrder(const ConditionRec& condition, const userloginOutput& session,
                                          const commodity_data_queryOutput& market,
                                          const GoodsInfoRecordOutput& commodities);

// The trading day a moment belongs to, as a local YYYYMMDD: from 16:00 the
// next day (the night session opens it), and a weekend rolls to Monday.
int tradingDayOf(std::time_t moment);

// The text of a condition; with `with_order` its order part follows.
std::wstring conditionText(const ConditionRec& condition, bool with_order);

// The display form of a code: "99" and more loses the "99".
std::wstring displayCode(const std::wstring& code);

}  // namespace spot
