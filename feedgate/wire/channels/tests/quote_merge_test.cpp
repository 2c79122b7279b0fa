/*
 * Merges hand-made quotes into a cached stQuoteExt and checks the derived columns, the per-column
 * change flags and colours, and the sort helpers that read the result. Most tests start from
 * cached() and quote(), alter a few fields and merge. Flags and deltas are relative to what the
 * cache held before, so a test about changes merges twice and looks only at the second result.
 * Expected numbers follow from the values in quote(), so changing one there shifts results in many
 * tests.
 */
#include "feedgate/wire/channels/quote_merge.h"

#include <climits>
#include <cstring>

#include <gtest/gtest.h>

using namespace feedgate::channels;

namespace {

std::shared_ptr<stCommodity> commodity(std::int32_t type, const char16_t* name) {
    auto c = std::make_shared<stCommodity>();
    c->id = 1600000;
    c->type = type;
    c->scale = 100;
    // Copies the name as two-byte units without its terminator and without a length check, so a
    // test name has to fit the field.
    std::memcpy(c->name, name, std::char_traits<char16_t>::length(name) * 2);
    return c;
}

stQuoteExt cached(std::int32_t type = 1, const char16_t* name = u"浦发银行") {
    stQuoteExt c;
    c.commodity = commodity(type, name);
    return c;
}

stQuote_T quote() {
    stQuote_T q;
    q.cid = 1600000;
    // Times are yyyymmddhhmmssmmm, here 10:00:00.000.
    q.time = 20261211100000000ULL;
    q.last = 1050;
    q.last_close = 1000;
    q.open = 1010;
    q.high = 1060;
    q.low = 990;
    q.amount = 2100000;
    q.volume = 20000;
    // Bids run from 1049 down to 1045 and asks from 1051 up to 1055, so all lie above the last
    // close. The volumes add up to 500 bid and 1500 asked.
    for (int i = 0; i < 5; ++i) {
        q.buy_price[i] = 1049 - i;
        q.sell_price[i] = 1051 + i;
        q.buy_volume[i] = 100;
        q.sell_volume[i] = 300;
    }
    q.deal_count = 40;
    return q;
}

bool changed(const stQuoteExt& c, int column) { return (c.change_flags[column] & kFlagChanged) != 0; }
int colour(const stQuoteExt& c, int column) { return c.change_flags[column] & (kFlagFalling | kFlagRising); }

TEST(QuoteMerge, PriceLimitsByTypeAndName) {
    // With a last close of 1000, the *ST name gets a 5 percent band (1050 and 950), and the plain
    // type 1 and type 14 rows get 10 percent (1100 and 900). INT_MAX stands for no limit. The type
    // 14 row leaves pre_settle at its default, and the last close then serves as the base.
    struct Case {
        std::int32_t type;
        const char16_t* name;
        std::int32_t up, down;
    } cases[] = {
        {1, u"*ST长城", 1050, 950},
        {1, u"浦发银行", 1100, 900},
        {2, u"N新股", INT_MAX, INT_MAX},
        {3, u"上证指数", INT_MAX, INT_MAX},
        {14, u"铜2601", 1100, 900},
    };
    for (const auto& c : cases) {
        stQuoteExt q = cached(c.type, c.name);
        MergeQuote(quote(), q);
        EXPECT_EQ(q.limit_up, c.up) << c.type;
        EXPECT_EQ(q.limit_down, c.down) << c.type;
        if (c.up != INT_MAX) {
            EXPECT_EQ(colour(q, 108), kFlagRising);
            EXPECT_EQ(colour(q, 109), kFlagFalling);
            // Limit columns are coloured but do not carry the changed flag, even on a first quote.
            EXPECT_FALSE(changed(q, 108));
        }
    }
}

TEST(QuoteMerge, FirstQuoteFlagsAndDerivedColumns) {
    stQuoteExt c = cached();
    MergeQuote(quote(), c);
    // The cache holds no earlier quote, so all of these columns count as changed.
    for (int column : {6, 32, 33, 39, 40, 90, 91, 121, 122, 36, 37, 38, 42, 43, 34}) EXPECT_TRUE(changed(c, column)) << column;
    EXPECT_EQ(colour(c, 33), kFlagRising);
    EXPECT_EQ(colour(c, 38), kFlagFalling);  // low 990 below the close
    EXPECT_EQ(c.change, 50);
    // Rates are in hundredths of a percent: 50 / 1000 is 5.00 percent, stored as 500. The
    // amplitude is (1060 - 990) / 1000, stored as 700.
    EXPECT_EQ(c.change_rate, 500);
    EXPECT_EQ(c.amplitude, 700);
    EXPECT_EQ(c.average_price, 10500);  // 2100000 / 20000 * 100
    EXPECT_EQ(c.amount_delta, 2100000u);  // first quote: the totals
    EXPECT_EQ(c.deal_count_delta, 40);
    EXPECT_EQ(c.entrust_difference, 500 - 1500);
    // The difference over the sum of both sides: -1000 / 2000 is -50 percent, stored as -5000.
    EXPECT_EQ(c.entrust_ratio, -5000);
    EXPECT_EQ(colour(c, 96), kFlagFalling);
    EXPECT_EQ(c.bid_volume_sum, 500u);
    EXPECT_EQ(c.projected_volume, 20000u);  // no exchange record: the volume
}

TEST(QuoteMerge, OnlyTheChangedBidLevelIsFlaggedButAllAreRecoloured) {
    stQuoteExt c = cached();
    MergeQuote(quote(), c);
    stQuote_T next = quote();
    next.buy_price[1] = 990;
    MergeQuote(next, c);
    // The first merge flagged many columns; finding only 45 flagged now shows that a merge clears
    // the flags left by the one before.
    for (int column = 0; column < 128; ++column) EXPECT_EQ(changed(c, column), column == 45) << column;
    // 990 is below the close of 1000, while column 54 did not change and still has to have its
    // colour.
    EXPECT_EQ(colour(c, 45), kFlagFalling);
    EXPECT_EQ(colour(c, 54), kFlagRising);
}

TEST(QuoteMerge, SecondQuoteDeltasAndUnchangedProjection) {
    stQuoteExt c = cached();
    auto exchange = std::make_shared<stExchangeInfo>();
    exchange->trade_mins = 240;
    exchange->open_begin[0] = 570, exchange->open_end[0] = 690, exchange->open_length[0] = 120;
    exchange->open_begin[1] = 780, exchange->open_end[1] = 900, exchange->open_length[1] = 120;
    c.exchange = exchange;
    MergeQuote(quote(), c);  // 10:00 is trading minute 30
    // Volume per elapsed minute times the 240 minutes of the day. Minute 30 counts as begun, hence
    // the divisor 31; the result 154838.7 is cut to 154838.
    EXPECT_EQ(c.projected_volume, static_cast<std::uint64_t>(240.0 / 31.0 * 20000));
    const auto projected = c.projected_volume;
    stQuote_T next = quote();
    next.amount += 1000;
    next.deal_count += 3;
    MergeQuote(next, c);  // same time, same volume: projection kept
    EXPECT_EQ(c.projected_volume, projected);
    // One second later with the same amount. Measured from the first quote the delta would be
    // 1000, so zero proves that the second merge updated the base.
    next.time += 1000;
    MergeQuote(next, c);
    EXPECT_EQ(c.amount_delta, 0u);  // against the previous merge's totals
}

TEST(QuoteMerge, LastZeroAndSideAndMissingCommodity) {
    stQuoteExt c = cached();
    stQuote_T q = quote();
    q.last = 0;
    q.last_volume = 300;
    q.last_inout = 2;
    MergeQuote(q, c);
    // A last price of zero means no trade price: the change stays 0 instead of becoming -1000, and
    // the price gets no colour.
    EXPECT_EQ(c.change, 0);
    EXPECT_EQ(c.change_rate, 0);
    EXPECT_EQ(colour(c, 33), 0);
    // The side of the last trade is kept in bits 2 and 3 of the flags of column 87.
    EXPECT_EQ(c.change_flags[87] & 0x0C, 2 << 2);
    EXPECT_TRUE(changed(c, 117));

    // Without a commodity the merge leaves the cached quote as it was.
    stQuoteExt orphan;
    MergeQuote(quote(), orphan);
    EXPECT_EQ(std::uint64_t{orphan.quote.time}, 0u);  // untouched
}

TEST(QuoteMerge, SettlementReferencedTypesUseTheReferencePrice) {
    stQuoteExt c = cached(14, u"铜2601");
    stQuote_T q = quote();
    q.pre_settle = 1100;  // last 1050 is below the settlement reference
    MergeQuote(q, c);
    EXPECT_EQ(colour(c, 33), kFlagFalling);
    // 1050 - 1100; against the last close of 1000 it would have been +50 and rising.
    EXPECT_EQ(c.change, -50);
    EXPECT_FALSE(changed(c, 121));
}

TEST(QuoteMerge, ShortQuoteTakesImbalanceFromTheRecord) {
    stQuoteExt c = cached();
    feedgate::wire::ShortQt s;
    s.cid = 1600000;
    s.time = 20261211100000000LL;
    s.last = 1050;
    s.last_close = 1000;
    s.open = 1010;
    // The ratio and the difference have opposite signs on purpose, to show that each is coloured
    // by its own sign.
    s.entrust_ratio = 1234;
    s.entrust_difference = -7;
    MergeShortQuote(s, c);
    EXPECT_EQ(c.entrust_ratio, 1234);
    EXPECT_EQ(colour(c, 95), kFlagRising);
    EXPECT_EQ(c.entrust_difference, -7);
    EXPECT_EQ(colour(c, 96), kFlagFalling);
    EXPECT_EQ(c.quote.buy_price[0], INT_MAX);  // no order book in a short quote
}

TEST(QuoteMerge, ShortQuoteStoresItsVolumesAndFlagsThem) {
    stQuoteExt c = cached();
    feedgate::wire::ShortQt s;
    s.cid = 1600000;
    s.last = 1050;
    s.last_close = 1000;
    s.amount = 2100000;
    s.volume = 20000;
    s.in_volume = 12000;
    s.out_volume = 8000;
    MergeShortQuote(s, c);
    EXPECT_EQ(std::int64_t{c.quote.in_volume}, 12000);
    EXPECT_EQ(std::int64_t{c.quote.out_volume}, 8000);
    EXPECT_EQ(std::int64_t{c.quote.volume}, 20000);
    // Only the in volume moves, so column 88 is flagged and 89 is not. Column 88 has the falling
    // colour although the volume grew.
    s.in_volume = 12500;
    MergeShortQuote(s, c);
    EXPECT_TRUE(changed(c, 88));
    EXPECT_FALSE(changed(c, 89));
    EXPECT_EQ(colour(c, 88), kFlagFalling);
}

// Received values whose derived columns pass 32 bits saturate.
TEST(QuoteMerge, DerivedColumnsSaturateOnExtremeValues) {
    // The first two rows divide a move of about 2^31 by a close of 1, far past 32 bits, so the
    // rate stops at INT_MAX or INT_MIN. In the last row the rate is -9999.995, which rounds to
    // -10000, and a limit of 1.1 times INT_MAX stops at INT_MAX.
    struct Case {
        const char* name;
        std::int32_t last, last_close, high, low;
        std::int64_t amount, volume;
        std::int32_t change_rate, amplitude, average, limit_up;
    } cases[] = {
        {"huge rise", INT_MAX, 1, INT_MAX, 1, 0, 1, INT_MAX, INT_MAX, 0, 1},
        {"huge fall", INT_MIN + 1, 1, 1, INT_MIN + 1, 0, 1, INT_MIN, INT_MAX, 0, 1},
        {"average past 32 bits", 1050, 1000, 1060, 990, INT64_MAX, 1, 500, 700, INT_MAX, 1100},
        {"negative average", 1050, 1000, 1060, 990, INT64_MIN, 1, 500, 700, INT_MIN, 1100},
        {"limit past 32 bits", 1050, INT_MAX, 1060, 990, 0, 1, -10000, 0, 0, INT_MAX},
    };
    for (const auto& k : cases) {
        stQuoteExt c = cached();
        stQuote_T q = quote();
        q.last = k.last;
        q.last_close = k.last_close;
        q.high = k.high;
        q.low = k.low;
        q.amount = k.amount;
        q.volume = k.volume;
        MergeQuote(q, c);
        EXPECT_EQ(c.change_rate, k.change_rate) << k.name;
        EXPECT_EQ(c.amplitude, k.amplitude) << k.name;
        EXPECT_EQ(c.average_price, k.average) << k.name;
        EXPECT_EQ(c.limit_up, k.limit_up) << k.name;
    }
    // Totals and order books at the ends of their ranges: differences wrap.
    stQuoteExt c = cached();
    stQuote_T q = quote();
    q.amount = INT64_MIN + 1;
    q.deal_count = INT_MIN + 1;
    q.buy_volume[0] = INT64_MIN;
    q.sell_volume[0] = INT64_MAX;
    MergeQuote(q, c);
    q.time += 1000;
    q.amount = INT64_MAX;
    q.deal_count = INT_MAX;
    MergeQuote(q, c);
    // The unsigned difference is 2^64 - 2, which still fits 64 bits. The deal count difference is
    // 2^32 - 2, which reads as -2 in 32 bits.
    EXPECT_EQ(c.amount_delta, static_cast<std::uint64_t>(INT64_MAX) - static_cast<std::uint64_t>(INT64_MIN + 1));
    EXPECT_EQ(c.deal_count_delta, -2);

    // A volume below zero projects to none.
    stQuoteExt projected = cached();
    // The exchange record is needed here, because without one the projection is just the volume.
    auto exchange = std::make_shared<stExchangeInfo>();
    exchange->trade_mins = 240;
    exchange->open_begin[0] = 570, exchange->open_end[0] = 690, exchange->open_length[0] = 120;
    projected.exchange = exchange;
    q = quote();
    q.volume = -20000;
    MergeQuote(q, projected);
    EXPECT_EQ(projected.projected_volume, 0u);
}

TEST(QuoteMerge, TradingMinuteOffset) {
    stExchangeInfo e;
    e.open_begin[0] = 570, e.open_end[0] = 690, e.open_length[0] = 120;
    e.open_begin[1] = 780, e.open_end[1] = 900, e.open_length[1] = 120;
    // Minute 800 is 20 minutes into the second session: 120 + 20 = 140. The break from 690 to 779
    // stays at 120. Minute 560, before the open, gives the full 240, the same as after the close.
    struct Case {
        int minute;
        int offset;
    } cases[] = {{600, 30}, {800, 140}, {1000, 240}, {690, 120}, {720, 120}, {779, 120}, {780, 120}, {560, 240}};
    for (const auto& c : cases) {
        // Turns minutes into clock digits: 800 is 13:20, giving 132000, and the factor 1000 adds
        // the milliseconds.
        const std::uint64_t t = 20261211000000000ULL + static_cast<std::uint64_t>(c.minute / 60 * 10000 + c.minute % 60 * 100) * 1000;
        EXPECT_EQ(TradingMinuteOffset(e, t), c.offset) << c.minute;
    }
}

TEST(QuoteMerge, SortValues) {
    stQuoteExt c = cached();
    MergeQuote(quote(), c);
    // Column 32 sorts by time without its milliseconds. An unknown column such as 200 gives
    // INT64_MAX, as does a cache with no quote merged yet.
    struct Case {
        int column;
        std::int64_t value;
    } cases[] = {
        {32, 20261211100000}, {33, 1050}, {90, 50}, {91, 500}, {93, 700}, {44, 1049}, {74, 300}, {200, INT64_MAX},
    };
    for (const auto& x : cases) EXPECT_EQ(GetQuoteSortValue(c, x.column), x.value) << x.column;
    stQuoteExt empty = cached();
    EXPECT_EQ(GetQuoteSortValue(empty, 33), INT64_MAX);
    EXPECT_EQ(GetQuoteSortValue(empty, 90), INT64_MAX);
}

TEST(QuoteMerge, SortKeyOrdering) {
    feedgate::wire::QsReq a, b;
    a.rows = 20;
    b.rows = 50;
    EXPECT_FALSE(SortKeyLess(a, b));
    EXPECT_FALSE(SortKeyLess(b, a));  // the same page
    // The size of rows is ignored but its sign is not: a positive value orders before a negative
    // one.
    b.rows = -20;
    EXPECT_TRUE(SortKeyLess(a, b));
    EXPECT_FALSE(SortKeyLess(b, a));
    b = a;
    b.time = 99;  // not compared
    EXPECT_FALSE(SortKeyLess(a, b) || SortKeyLess(b, a));
    b.block_id = 1;
    EXPECT_TRUE(SortKeyLess(a, b));
}

}  // namespace
