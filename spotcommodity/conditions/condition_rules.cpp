/*
 * Supplies the rules behind conditional orders as functions without shared state: reading the
 * condition text, testing it against prices or the clock, building the order, and wording the
 * condition for display. A price condition is parsed from its text, given the matching quote and
 * compared; opening and time conditions look only at local time. conditionOrder then chooses a
 * price by the record's price mode and returns an order only if that price passes orderablePrice.
 * tradingDayOf gives the day number by which day-valid conditions expire.
 */
#include "conditions/condition_rules.h"

#include <cmath>
#include <cwchar>
#include <vector>

#include "display/number_text.h"
#include "protocol/wire_values.h"

namespace spot {
namespace {

std::wstring fixed2(double value) { return fixedText(value, 2); }

std::tm localOf(std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    return local;
}

// Splits at spaces and tabs, and runs of them give no empty words. A character outside ASCII
// becomes '?', so it cannot pass for a digit.
std::vector<std::string> words(const std::wstring& text) {
    std::vector<std::string> out;
    std::string word;
    for (wchar_t c : text) {
        if (c == L' ' || c == L'\t') {
            // A moved-from string has unspecified contents, so it is cleared before the next word
            // is collected.
            if (!word.empty()) out.push_back(std::move(word)), word.clear();
        } else {
            word.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

const commodityDataRec* marketRecord(const commodity_data_queryOutput& market, const std::wstring& serverCode) {
    for (const auto& r : market.list)
        if (r.CO_I == serverCode) return &r;
    return nullptr;
}

const GoodsInfoRecord* goodsRecord(const GoodsInfoRecordOutput& goods, const std::wstring& serverCode) {
    for (const auto& r : goods.list)
        if (r.CO_I == serverCode) return &r;
    return nullptr;
}

}  // namespace

// "1 3 0 2500" reads as kind 1, count 3, comparison 0, threshold 2500: the last price at or above
// 2500 in three consecutive updates. Words that are missing leave the defaults of PriceCondition.
PriceCondition parsePriceCondition(const std::wstring& idx_text) {
    PriceCondition c;
    const auto parts = words(idx_text);
    if (parts.size() > 0) c.kind = wire::lenientInt32(parts[0]);
    if (parts.size() > 1) c.count = wire::lenientInt32(parts[1]);
    if (parts.size() > 2) c.comparison = wire::lenientInt32(parts[2]);
    if (parts.size() > 3) c.threshold = wire::lenientReal(parts[3]);
    return c;
}

std::wstring formatPriceCondition(const PriceCondition& c) {
    return std::to_wstring(c.kind) + L" " + std::to_wstring(c.count) + L" " + std::to_wstring(c.comparison) + L" " +
           fixed2(c.threshold);
}

double priceOfKind(const commodityDataRec& record, int kind) {
    if (kind == 2) return record.BID;
    if (kind == 3) return record.OFFER;
    // Kind 1 and every unknown kind end here.
    return record.LAST;
}

bool priceConditionHolds(const PriceCondition& c, double price) {
    // Both comparisons include the threshold itself, and a NaN price satisfies neither. Any
    // comparison other than 0 counts as "<=".
    return c.comparison == 0 ? price >= c.threshold : price <= c.threshold;
}

std::time_t conditionTime(const std::wstring& idx_text) {
    const auto parts = words(idx_text);
    // An empty text gives 0, the start of the epoch, rather than an error.
    return static_cast<std::time_t>(parts.empty() ? 0 : wire::lenientInt64(parts[0]));
}

bool openingReached(std::time_t now) {
    const std::tm t = localOf(now);
    // True for the whole minute from 9:00 or 19:00, so a later update in that minute still
    // qualifies; the afternoon opening runs from 13:30:01 to 13:30:59.
    if (t.tm_min == 0 && (t.tm_hour == 9 || t.tm_hour == 19)) return true;
    return t.tm_hour == 13 && t.tm_min == 30 && t.tm_sec >= 1;
}

bool timeOfDayReached(std::time_t now, std::time_t target) {
    const std::tm n = localOf(now), t = localOf(target);
    // The date of the target plays no part, and the match lasts to the end of its minute: a target
    // of 10:15:30 holds from 10:15:30 to 10:15:59 on any day.
    return n.tm_hour == t.tm_hour && n.tm_min == t.tm_min && n.tm_sec >= t.tm_sec;
}

std::wstring displayCode(const std::wstring& code) {
    // A code that is just "99" is kept, since stripping it would leave nothing.
    return code.size() > 2 && code.compare(0, 2, L"99") == 0 ? code.substr(2) : code;
}

bool orderablePrice(double price, const GoodsInfoRecord* goods) {
    // The limits that follow are inclusive: with SP_D 90 and SP_U 110, a price of 110 passes and
    // 110.5 does not. An upper limit of 0 or less, or one under the lower limit, switches that
    // test off.
    if (!(std::isfinite(price) && price > kMinOrderPrice && price <= kMaxOrderPrice)) return false;
    // The day's limits, when the commodity list gives them: the exchange
    // refuses an order outside them, and the panel never sends one.
    if (goods && goods->SP_U > 0 && goods->SP_D <= goods->SP_U) return price >= goods->SP_D && price <= goods->SP_U;
    return true;
}

std::optional<ordersubmit> conditionOrder(const ConditionRec& condition, const userloginOutput& session,
                                          const commodity_data_queryOutput& market,
                                          const GoodsInfoRecordOutput& commodities) {
    if (session.RETCODE <= 0) return std::nullopt;
    // Stripping before prefixing gives the same server code whether or not t_code already carries
    // the "99".
    const std::wstring serverCode = L"99" + displayCode(condition.t_code);
    const bool buy = condition.t_direction == 1;
    const commodityDataRec* record = marketRecord(market, serverCode);
    // Stays 0 when the quote or the commodity is not found or the mode is above 4; orderablePrice
    // then judges that 0.
    double price = 0;
    if (condition.price_mode < 0) {
        price = condition.price;
    } else if (condition.price_mode <= 2) {
        if (record) {
            // With BID 99 and OFFER 101, a buy in mode 0 is priced 101 and in mode 1 99; a sell
            // gets 99 and 101.
            if (condition.price_mode == 0) price = buy ? record->OFFER : record->BID;
            else if (condition.price_mode == 1) price = buy ? record->BID : record->OFFER;
            else price = record->LAST;
        }
    } else if (const GoodsInfoRecord* goods = goodsRecord(commodities, serverCode)) {
        if (condition.price_mode == 3) price = goods->SP_U;
        else if (condition.price_mode == 4) price = goods->SP_D;
    }
    // An exchange may report any number (1e300, a negative, NaN): only a
    // sane price within the commodity's limits can be an order.
    if (!orderablePrice(price, goodsRecord(commodities, serverCode))) return std::nullopt;

    ordersubmit order;
    order.user_id = session.NAME;
    order.SESSION_ID = session.RETCODE;
    order.BUY_SELL = condition.t_direction;
    order.COMMODITY_ID = serverCode;
    order.QTY = condition.volume;
    order.PRICE = price;
    // 1 open: 1, 1, 0; 2 close: 2, 1, 0; 3 close today: 2, 2, 1.
    order.SETTLE_BASIS = condition.t_type == 2 || condition.t_type == 3 ? 2 : 1;
    order.CLOSEMODE = condition.t_type == 3 ? 2 : 1;
    order.TIMEFLAG = condition.t_type == 3 ? 1 : 0;
    return order;
}

// From 16:00 on, a moment belongs to the next day, and weekends move on to Monday: Friday at 20:00
// becomes Saturday, then Monday. Only weekends are skipped; holidays are not known here.
int tradingDayOf(std::time_t moment) {
    std::tm t = localOf(moment);
    if (t.tm_hour >= 16) ++t.tm_mday;
    t.tm_hour = 12;  // noon: clear of any shift when normalising
    t.tm_min = t.tm_sec = 0;
    t.tm_isdst = -1;
    // mktime carries a day past the month's end into the next month, and localOf then supplies the
    // weekday of the real date.
    std::time_t day = std::mktime(&t);
    std::tm d = localOf(day);
    if (d.tm_wday == 6) d.tm_mday += 2;
    else if (d.tm_wday == 0) d.tm_mday += 1;
    d.tm_isdst = -1;
    day = std::mktime(&d);
    d = localOf(day);
    // Year, month and day as one decimal number, so that a plain < compares trading days in order.
    return (d.tm_year + 1900) * 10000 + (d.tm_mon + 1) * 100 + d.tm_mday;
}

std::wstring conditionText(const ConditionRec& c, bool with_order) {
    std::wstring text;
    if (!with_order) text = c.t_code + L" ";
    if (c.cnd_idx == 0) {
        const PriceCondition p = parsePriceCondition(c.idx_text);
        // Guards the array index; a kind outside 1 to 3 takes the empty name.
        const bool named = p.kind >= 1 && p.kind < static_cast<int>(kPriceKindNames.size());
        text += named ? kPriceKindNames[static_cast<std::size_t>(p.kind)] : kPriceKindNames[0];
        text += L" ";
        if (p.count > 1) text += L"连续" + std::to_wstring(p.count) + L"笔 ";
        text += p.comparison != 0 ? L"<=" : L">=";
        text += L" " + fixed2(p.threshold);
    } else if (c.cnd_idx == 1) {
        text += L"开盘时";
    } else {
        const std::tm t = localOf(conditionTime(c.idx_text));
        wchar_t clock[16];
        std::wcsftime(clock, std::size(clock), L"%H:%M:%S", &t);
        text += L"时间达到 ";
        text += clock;
    }
    // The order part replaces the leading code. A price mode above 4 leaves its place blank, and
    // types 2 and 3 share the same closing word.
    if (with_order) {
        text += L" 时以 ";
        if (c.price_mode < 0) text += L"￥" + fixed2(c.price);
        else if (c.price_mode < static_cast<int>(kPriceModeNames.size())) text += kPriceModeNames[static_cast<std::size_t>(c.price_mode)];
        text += L" ";
        text += c.t_direction == 1 ? L"买入" : L"卖出";
        text += c.t_type == 1 ? L"开仓" : L"平仓";
    }
    return text;
}

}  // namespace spot
