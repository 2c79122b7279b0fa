/*
 * Folds a received quote into the cached one and keeps, for each display column, a changed flag
 * and a rising or falling colour. Full and short quotes both go through one internal merge: a
 * short quote is first laid over a copy of the cached quote, so the missing order book compares as
 * unchanged. The merge stores the raw fields first and then computes the derived values from the
 * stored ones, so the order of its steps matters. Projected volume depends on the trading-minute
 * calculation, which maps a quote time onto the exchange's sessions. The remaining functions serve
 * sorting: one turns a column of a cached quote into a comparable integer, the other orders sort
 * requests.
 */
#include "feedgate/wire/channels/quote_merge.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

using feedgate::channels::kFlagChanged;
using feedgate::channels::kFlagFalling;
using feedgate::channels::kFlagRising;

namespace {

constexpr std::uint8_t kColours = kFlagFalling | kFlagRising;

// Column ids.
enum : int {
    // These ids index change_flags directly, so that array must reach at least 122, the highest id
    // flagged here. The bid, ask and their volume names are each the first of five consecutive
    // ids: level i is the name plus i, so kColBid1 covers 44 to 48.
    kColId = 6, kColTime = 32, kColLast = 33, kColLastClose = 34, kColReference = 35, kColOpen = 36, kColHigh = 37,
    kColLow = 38, kColLast2 = 39, kColLast3 = 40, kColSettle = 41, kColVolume = 42, kColAmount = 43, kColBid1 = 44,
    kColAsk1 = 54, kColBidVol1 = 64, kColAskVol1 = 74, kColOpenInterest = 84, kColDeals = 86, kColLastVolume = 87,
    kColInner = 88, kColOuter = 89, kColChange = 90, kColChangeRatio = 91, kColSpeed = 92, kColAmplitude = 93,
    kColAverage = 94, kColImbalanceRatio = 95, kColImbalance = 96, kColOpenVolume = 100, kColCloseVolume = 101,
    kColOpenInterestChange = 103, kColRise = 105, kColFall = 106, kColLimitUp = 108, kColLimitDown = 109,
    kColSide = 117, kColRank = 119, kColAux1 = 121, kColAux2 = 122, kColIncomeRate = 258,
};

// These types measure the last price against pre_settle instead of last_close. Type 14 is also in
// the next list, and its limits are still computed from last_close.
bool settlementReferenced(std::int32_t type) { return type == 10 || type == 14 || type == 22; }
bool priceLimited(std::int32_t type) { return type == 1 || type == 2 || type == 6 || type == 14; }
// For these types the merge sets the average price to INT_MAX and the projected volume to 0
// instead of computing them.
bool noAverage(std::int32_t type) { return type == 3 || type == 4 || type == 5 || type == 11; }

void mark(stQuoteExt& c, int column) { c.change_flags[column] |= kFlagChanged; }

// Clears both colour bits before setting at most one, so a column is never rising and falling at
// once; the changed bit is left alone. A zero price or one equal to the reference ends up with no
// colour.
void colour(stQuoteExt& c, int column, std::int64_t price, std::int64_t reference) {
    std::uint8_t& f = c.change_flags[column];
    f &= static_cast<std::uint8_t>(~kColours);
    if (price == 0 || price == reference) return;
    f |= price < reference ? kFlagFalling : kFlagRising;
}

// Like colour, but judged by the value's own sign. Callers with a fixed colour pass a constant -1
// or 1.
void sign(stQuoteExt& c, int column, std::int64_t value) {
    std::uint8_t& f = c.change_flags[column];
    f &= static_cast<std::uint8_t>(~kColours);
    if (value < 0) f |= kFlagFalling;
    else if (value > 0) f |= kFlagRising;
}

// A ratio narrowed to single precision and rounded half away from zero.
// Received values can put a derived number past 32 bits: it saturates (a
// conversion out of range would be undefined).
std::int32_t saturate(double value) {
    // Only NaN differs from itself; it has to be caught first because both range tests below are
    // false for it.
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return INT_MAX;
    if (value <= -2147483648.0) return INT_MIN;
    // The cast cuts toward zero, so callers that want rounding add 0.5 or round beforehand.
    return static_cast<std::int32_t>(value);
}

// The same for an unsigned 64-bit count; below zero is none.
std::uint64_t saturateCount(double value) {
    // Written as a negation so that NaN, for which every comparison is false, also gives 0.
    if (!(value > 0)) return 0;
    // As a double this literal is 2 to the power 64, so whatever passes the test fits the unsigned
    // type.
    if (value >= 18446744073709551615.0) return UINT64_MAX;
    return static_cast<std::uint64_t>(value);
}

// Rounds halves away from zero: 12.5 becomes 13 and -12.5 becomes -13. The narrowing to float
// comes first and can itself shift a large value slightly.
std::int32_t ratio(double value) { return saturate(std::round(static_cast<float>(value))); }

bool nameContains(const char16_t* name, std::size_t units, const char16_t* what) {
    const std::u16string_view text(name, std::char_traits<char16_t>::length(name) < units
                                             ? std::char_traits<char16_t>::length(name)
                                             : units);
    return text.find(what) != std::u16string_view::npos;
}

// Returns true only when the value really differed; callers hang the changed flag on that result,
// so a repeated quote flags nothing.
template <typename T>
bool store(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}

// The quote record is packed to 4 bytes, so its 64-bit fields may sit where
// no reference to them may bind: those are stored by copying bytes.
template <typename T>
bool storePacked(void* field, const T value) {
    // T is deduced from the value, not from the field, so the value passed must have exactly the
    // field's type: a wider one would overwrite the neighbouring field.
    T old;
    std::memcpy(&old, field, sizeof old);
    if (old == value) return false;
    std::memcpy(field, &value, sizeof value);
    return true;
}

// The steps shared by both merges; `book` is false for short quotes, which
// carry no order book and take their imbalance from the record.
struct Source {
    // Held by reference: the quote must outlive the merge call, as the local copy in
    // MergeShortQuote does.
    const stQuote_T& q;
    bool book;
    std::int32_t imbalance_ratio = 0;
    std::int64_t imbalance = 0;
};

// Without a commodity nothing is touched, not even the flags of the previous merge, because the
// type decides the references and the derived columns.
void merge(const Source& src, stQuoteExt& c) {
    if (!c.commodity) return;
    const stQuote_T& r = src.q;
    // A field of q holds the previous value until its store runs and the received one afterwards.
    // The deltas below need the old values, the derived columns at the end need the new ones.
    stQuote_T& q = c.quote;
    const std::int32_t type = c.commodity->type;
    // Only the changed bits are dropped, so afterwards they describe this merge alone, while
    // columns that do not move keep their colour.
    for (auto& f : c.change_flags) f &= static_cast<std::uint8_t>(~kFlagChanged);

    if (store(q.cid, r.cid)) mark(c, kColId);
    bool time_changed = false;
    if (q.time != r.time) {
        // A cached time of 0 means no quote has been merged yet, so the whole received total
        // counts as the delta. Otherwise an amount going from 1000 to 1500 gives 500. This must
        // run before amount and deal_count are stored further down.
        if (q.time != 0) {
            // Differences of received totals wrap rather than overflow.
            c.amount_delta = static_cast<std::uint64_t>(r.amount) - static_cast<std::uint64_t>(q.amount);
            c.deal_count_delta = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.deal_count) -
                                                           static_cast<std::uint32_t>(q.deal_count));
        } else {
            c.amount_delta = static_cast<std::uint64_t>(r.amount);
            c.deal_count_delta = r.deal_count;
        }
        q.time = r.time;
        mark(c, kColTime);
        time_changed = true;
    }
    store(q.aux_price1, r.aux_price1);
    store(q.aux_price2, r.aux_price2);
    store(q.pre_settle, r.pre_settle);
    store(q.pre_open_interest, r.pre_open_interest);

    // 64 bits wide, so that the later subtraction from a 32-bit price cannot overflow.
    const std::int64_t reference = settlementReferenced(type) ? r.pre_settle : r.last_close;
    if (store(q.last, r.last)) {
        int columns[7] = {kColChange, kColLast3, kColLast, kColLast2, kColChangeRatio, kColAux1, kColAux2};
        // The last two entries of the array are the auxiliary price columns; settlement-referenced
        // types leave them out, so their order in the array matters.
        const int n = settlementReferenced(type) ? 5 : 7;
        for (int i = 0; i < n; ++i) {
            mark(c, columns[i]);
            colour(c, columns[i], q.last, reference);
        }
    }
    // Short quotes colour open, high and low against last_close for every type, full quotes
    // against the reference chosen above.
    const std::int64_t ohl_reference = src.book ? reference : r.last_close;
    // The comma keeps both calls under the if; as two statements the colour would be set even
    // without a change.
    if (store(q.open, r.open)) mark(c, kColOpen), colour(c, kColOpen, q.open, ohl_reference);
    if (store(q.high, r.high)) mark(c, kColHigh), colour(c, kColHigh, q.high, ohl_reference);
    if (store(q.low, r.low)) mark(c, kColLow), colour(c, kColLow, q.low, ohl_reference);
    if (src.book) {
        for (int i = 0; i < 5; ++i) {
            if (store(q.buy_price[i], r.buy_price[i])) mark(c, kColBid1 + i);
            // Outside the if on purpose of the reference: it can move while the price stands
            // still, and the colour must follow it.
            colour(c, kColBid1 + i, q.buy_price[i], reference);
            if (store(q.sell_price[i], r.sell_price[i])) mark(c, kColAsk1 + i);
            colour(c, kColAsk1 + i, q.sell_price[i], reference);
        }
    }
    if (storePacked(&q.amount, r.amount)) mark(c, kColAmount);
    bool volume_changed = false;
    if (storePacked(&q.volume, r.volume)) mark(c, kColVolume), volume_changed = true;
    // The projection depends on both time and volume, so either change renews it, and both are
    // already stored here.
    if (volume_changed || time_changed) {
        if (noAverage(type)) {
            c.projected_volume = 0;
        } else if (c.exchange) {
            // Scales the volume so far to a full day. With 240 trade_mins, offset 59 and volume
            // 1000 the factor is 240 / 60 = 4 and the projection 4000. The added 1 avoids a
            // division by zero in the opening minute.
            const double per_minute = static_cast<double>(c.exchange->trade_mins) /
                                      (static_cast<double>(TradingMinuteOffset(*c.exchange, q.time)) + 1.0);
            c.projected_volume = saturateCount(per_minute * static_cast<double>(q.volume));
        } else {
            c.projected_volume = static_cast<std::uint64_t>(q.volume);
        }
    }
    if (store(q.open_interest, r.open_interest)) mark(c, kColOpenInterest);
    if (store(q.last_close, r.last_close)) {
        mark(c, kColLastClose);
        const auto& name = c.commodity->name;
        if (priceLimited(type) && name[0] != u'N') {
            // Limits are renewed only when last_close changes. The 0.5 followed by the cut rounds
            // halves up: a close of 1005 gives 1105.5 and 904.5, stored as 1106 and 905. INT_MAX
            // in both stands for no limit.
            const double percent = nameContains(name, 32, u"ST") ? 5.0 : 10.0;
            c.limit_up = saturate(q.last_close * (100.0 + percent) / 100.0 + 0.5);
            c.limit_down = saturate(q.last_close * (100.0 - percent) / 100.0 + 0.5);
            c.change_flags[kColLimitUp] = static_cast<std::uint8_t>((c.change_flags[kColLimitUp] & ~kColours) | kFlagRising);
            c.change_flags[kColLimitDown] = static_cast<std::uint8_t>((c.change_flags[kColLimitDown] & ~kColours) | kFlagFalling);
        } else {
            c.limit_up = INT_MAX;
            c.limit_down = INT_MAX;
        }
    }
    if (src.book) {
        for (int i = 0; i < 5; ++i) {
            if (storePacked(&q.buy_volume[i], r.buy_volume[i])) mark(c, kColBidVol1 + i);
            if (storePacked(&q.sell_volume[i], r.sell_volume[i])) mark(c, kColAskVol1 + i);
        }
    }
    if (storePacked(&q.in_volume, r.in_volume)) mark(c, kColInner), sign(c, kColInner, -1);
    if (storePacked(&q.out_volume, r.out_volume)) mark(c, kColOuter), sign(c, kColOuter, 1);
    if (q.last_volume != r.last_volume) {
        q.last_volume = r.last_volume;
        mark(c, kColLastVolume);
        // The side, shifted left by two, takes the place of the colour bits. It is read from the
        // received quote because the cached last_inout is stored only in the next step.
        std::uint8_t& f = c.change_flags[kColLastVolume];
        f = static_cast<std::uint8_t>((f & ~kColours) | (static_cast<std::uint8_t>(r.last_inout) << 2));
    }
    if (q.last_inout != r.last_inout) {
        q.last_inout = r.last_inout;
        mark(c, kColSide);
    }
    // Compares with q.last_close, which is already the received close because it was stored above.
    if (store(q.settle, r.settle)) mark(c, kColSettle), colour(c, kColSettle, q.settle, q.last_close);
    if (store(q.open_volume, r.open_volume)) mark(c, kColOpenVolume);
    if (store(q.close_volume, r.close_volume)) mark(c, kColCloseVolume);
    if (store(q.deal_count, r.deal_count)) mark(c, kColDeals);
    store(q.income_rate, r.income_rate);
    if (store(q.increase_speed, r.increase_speed)) mark(c, kColSpeed), sign(c, kColSpeed, q.increase_speed);

    // Derived columns against the reference of the last price.
    if (q.last != 0) {
        c.change = static_cast<std::int32_t>(q.last - reference);
        c.change_rate = reference != 0 ? ratio(static_cast<double>(q.last - reference) / static_cast<double>(reference) * 10000.0) : 0;
    } else {
        c.change = 0;
        c.change_rate = 0;
    }
    c.amplitude = reference != 0
                      ? ratio((static_cast<double>(q.high) - static_cast<double>(q.low)) / static_cast<double>(reference) * 10000.0)
                      : 0;
    if (noAverage(type)) {
        c.average_price = INT_MAX;
    } else {
        // A scale of 0 falls back to 100. Amount 50000 over volume 400 is 125, which at scale 100
        // is stored as 12500. No volume gives an average of 0.
        const std::uint32_t scale = c.commodity->scale ? c.commodity->scale : 100;
        const std::int32_t average =
            q.volume != 0 ? saturate(static_cast<double>(q.amount) / static_cast<double>(q.volume) * scale + 0.5)
                          : 0;
        if (store(c.average_price, average)) mark(c, kColAverage), colour(c, kColAverage, average, q.last_close);
    }
    if (src.book) {
        // Summed from the cached levels, which the loop above has just updated. Bids of 300 and
        // asks of 100 give an imbalance of 200 and a ratio of 200 / 400 * 10000 = 5000; an empty
        // book gives 0 and avoids the division.
        std::uint64_t bids = 0, asks = 0;
        for (int i = 0; i < 5; ++i) {
            bids += static_cast<std::uint64_t>(q.buy_volume[i]);
            asks += static_cast<std::uint64_t>(q.sell_volume[i]);
        }
        c.bid_volume_sum = bids;
        c.ask_volume_sum = asks;
        const auto imbalance = static_cast<std::int64_t>(bids - asks);  // wraps, as the sums do
        if (store(c.entrust_difference, imbalance)) mark(c, kColImbalance), sign(c, kColImbalance, imbalance);
        const std::uint64_t total = bids + asks;
        const std::int32_t r10000 = total ? ratio(static_cast<double>(imbalance) / static_cast<double>(total) * 10000.0) : 0;
        if (store(c.entrust_ratio, r10000)) mark(c, kColImbalanceRatio), sign(c, kColImbalanceRatio, r10000);
    } else {
        if (store(c.entrust_ratio, src.imbalance_ratio)) mark(c, kColImbalanceRatio), sign(c, kColImbalanceRatio, src.imbalance_ratio);
        if (store(c.entrust_difference, src.imbalance)) mark(c, kColImbalance), sign(c, kColImbalance, src.imbalance);
    }
}

}  // namespace

void MergeQuote(const stQuote_T& received, stQuoteExt& cached) { merge(Source{received, true}, cached); }

void MergeShortQuote(const feedgate::wire::ShortQt& s, stQuoteExt& cached) {
    stQuote_T r = cached.quote;  // the order book stays as it is
    r.cid = static_cast<std::uint32_t>(s.cid);
    r.time = static_cast<std::uint64_t>(s.time);
    r.last = s.last;
    r.amount = s.amount;
    r.volume = s.volume;
    r.open_interest = s.open_interest;
    r.last_close = s.last_close;
    r.open = s.open;
    r.high = s.high;
    r.low = s.low;
    r.in_volume = s.in_volume;
    r.out_volume = s.out_volume;
    r.last_volume = s.last_volume;
    r.last_inout = s.last_inout;
    // The four aux slots are positional: two auxiliary prices, the previous settlement, then the
    // previous open interest.
    r.aux_price1 = s.aux[0];
    r.aux_price2 = s.aux[1];
    r.pre_settle = s.aux[2];
    r.pre_open_interest = s.aux[3];
    r.settle = s.settle;
    r.open_volume = s.open_volume;
    r.close_volume = s.close_volume;
    r.deal_count = s.deal_count;
    r.income_rate = s.income_rate;
    r.increase_speed = s.increase_speed;
    r.rank = s.rank;
    merge(Source{r, false, s.entrust_ratio, s.entrust_difference}, cached);
}

// Returns the trading minutes elapsed at the given time, counting only sessions. With sessions 570
// to 690 and 780 to 900, 10:30 gives 60, 12:00 gives 120 and 13:30 gives 150. A time that matches
// no branch, such as one after the last close, gets the sum of all session lengths.
std::uint16_t TradingMinuteOffset(const stExchangeInfo& e, std::uint64_t time) {
    // The time is a decimal number ending in hours, minutes, seconds and milliseconds. Dropping
    // five digits and keeping four leaves the clock time: an ending of 103015000 yields 1030,
    // which the next line turns into minute 630.
    const int hhmm = static_cast<int>(time / 100000ULL % 10000);
    const int m = hhmm / 100 * 60 + hhmm % 100;
    int elapsed = 0;
    for (int i = 0; i < stExchangeInfo::kMaxSessions; ++i) {
        const int open = e.open_begin[i], close = e.open_end[i];
        // A session running past midnight can have an end smaller than its begin, which the plain
        // range test below would never match.
        if (e.cross_day[i]) {
            if (m >= open && m <= 1440) return static_cast<std::uint16_t>(elapsed + m - open);
            if (m > 0 && m <= close) return static_cast<std::uint16_t>(elapsed + (close - open) + 1440);
        } else if (open <= m && m <= close) {
            return static_cast<std::uint16_t>(elapsed + m - open);
        } else if (i > 0 && m < open && m > e.open_end[i - 1] && e.open_length[i] > 0) {
            // Between two sessions (the midday break): the sessions already
            // over, not the whole day, or the projected day volume (and the
            // volume ratio over it) would halve for the length of the break.
            return static_cast<std::uint16_t>(elapsed);
        }
        elapsed += e.open_length[i];
    }
    return static_cast<std::uint16_t>(elapsed);
}

// Gives the value as an integer to compare by, with INT64_MAX for a column that has no value or is
// not handled here. Change, ratio and amplitude are computed from last_close for every type and
// cut rather than rounded, so they can differ from the cached derived fields.
std::int64_t GetQuoteSortValue(const stQuoteExt& c, int column) {
    constexpr std::int64_t kNone = INT64_MAX;
    const stQuote_T& q = c.quote;
    // INT_MAX marks an absent price; widening it to kNone keeps it apart from any real 32-bit
    // value.
    const auto price = [](std::int32_t v) { return v == INT_MAX ? kNone : static_cast<std::int64_t>(v); };
    switch (column) {
        // Cuts the milliseconds, so quotes within the same second compare equal.
        case kColTime: return static_cast<std::int64_t>(q.time / 1000);
        case kColLast: case kColLast2: case kColLast3: return price(q.last);
        case kColLastClose: return price(q.last_close);
        case kColReference: return price(q.pre_settle);
        case kColOpen: return price(q.open);
        case kColHigh: return price(q.high);
        case kColLow: return price(q.low);
        case kColSettle: return price(q.settle);
        case kColVolume: return q.volume;
        case kColAmount: return q.amount;
        case kColOpenInterest: return static_cast<std::int64_t>(static_cast<std::uint32_t>(q.open_interest));
        case kColDeals: return q.deal_count;
        case kColLastVolume: return static_cast<std::int64_t>(q.last_volume);
        case kColInner: return q.in_volume;
        case kColOuter: return q.out_volume;
        case kColChange: return q.last == INT_MAX ? kNone : static_cast<std::int64_t>(q.last) - q.last_close;
        case kColChangeRatio:
            if (q.last == INT_MAX) return kNone;
            return q.last_close ? static_cast<std::int64_t>((static_cast<double>(q.last) - q.last_close) / q.last_close * 10000.0) : 0;
        case kColSpeed: return q.increase_speed;
        case kColAmplitude:
            if (q.high == INT_MAX) return kNone;
            return q.last_close ? static_cast<std::int64_t>((static_cast<double>(q.high) - q.low) / q.last_close * 10000.0) : 0;
        case kColOpenVolume: return q.open_volume;
        case kColCloseVolume: return q.close_volume;
        case kColOpenInterestChange:
            // Here -1 in either field means the figure is absent, so no difference is formed.
            if (q.open_interest == -1 || q.pre_open_interest == -1) return kNone;
            return static_cast<std::int64_t>(q.open_interest) - q.pre_open_interest;
        // For these two columns open_interest is read as two packed 16-bit counts: 0x00030005
        // gives a rise of 5 and a fall of 3. The unsigned cast keeps the shift from dragging in
        // sign bits.
        case kColRise: return static_cast<std::int64_t>(static_cast<std::uint32_t>(q.open_interest) & 0xFFFF);
        case kColFall: return static_cast<std::int64_t>(static_cast<std::uint32_t>(q.open_interest) >> 16);
        case kColSide: return static_cast<std::int64_t>(q.last_inout);
        case kColRank: return q.rank;
        case kColAux1: return price(q.aux_price1);
        case kColAux2: return price(q.aux_price2);
        case kColIncomeRate: return q.income_rate;
        default:
            // Order-book columns are matched by range, five levels from each first id; the offset
            // is the level.
            if (column >= kColBid1 && column < kColBid1 + 5) return price(q.buy_price[column - kColBid1]);
            if (column >= kColAsk1 && column < kColAsk1 + 5) return price(q.sell_price[column - kColAsk1]);
            if (column >= kColBidVol1 && column < kColBidVol1 + 5) return q.buy_volume[column - kColBidVol1];
            if (column >= kColAskVol1 && column < kColAskVol1 + 5) return q.sell_volume[column - kColAskVol1];
            return kNone;
    }
}

// A strict order over the key fields, usable for an ordered container. The cid is compared
// unsigned, so a negative one sorts after the positive ones.
bool SortKeyLess(const feedgate::wire::QsReq& a, const feedgate::wire::QsReq& b) {
    if (a.block_id != b.block_id) return a.block_id < b.block_id;
    if (a.title_id != b.title_id) return a.title_id < b.title_id;
    if (a.direction != b.direction) return a.direction < b.direction;
    if (static_cast<std::uint32_t>(a.cid) != static_cast<std::uint32_t>(b.cid))
        return static_cast<std::uint32_t>(a.cid) < static_cast<std::uint32_t>(b.cid);
    if (a.start_pos != b.start_pos) return a.start_pos < b.start_pos;
    // Only the sign of rows counts: 10 and 20 are the same key, while 10 sorts before -10.
    // Requests differing merely in the number of rows therefore compare as equal.
    return (a.rows >= 0) && (b.rows < 0);
}
