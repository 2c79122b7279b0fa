/*
 * Checks how CPriceStatDataMgr keeps volume per price level. Levels arrive either as whole
 * answers, which replace a level, or as single quotes, which add to it. Fetches return the levels
 * in price order and normally file a request for what changed since the buffer's time, and the
 * tests read that request back from the fixture's recorder.
 */
#include "feedgate/managers/pricestat_data_mgr.h"

#include <gtest/gtest.h>

#include "feedgate/api/api_constants.h"
#include "feedgate/managers/tests/mgrd_chart_fixture.h"

namespace {

using namespace mgrd;
using feedgate::wire::PsBody;
using feedgate::wire::PsReq;

constexpr int64_t kT = 20240105100000000LL;

// Builds an answer with a fixed header. The inside volume is half the level's volume in integer
// division, so 99 gives 49 and 1 gives 0.
PsBody Levels(int64_t time, std::initializer_list<std::pair<int32_t, int64_t>> levels) {
    PsBody body;
    body.head.time = time;
    body.head.last_close = 990;
    body.head.last = 1001;
    body.head.volume = 5000;
    for (auto [price, volume] : levels) {
        stPriceStat_T p;
        p.price = price;
        p.volume = volume;
        p.in_volume = volume / 2;
        p.deal_count = 1;
        body.items.push_back(p);
    }
    body.head.count = static_cast<uint16_t>(body.items.size());
    return body;
}

class PriceStatDataMgrTest : public ChartFixture {
protected:
    CPriceStatDataMgr mgr;
};

// With no buffer yet the start time is 0 and the header values are zero, not unset.
TEST_F(PriceStatDataMgrTest, FirstFetchIsEmptyAndAsksForTheWholeDay) {
    auto r = mgr.FetchPriceStatchartData(kStock, false);
    EXPECT_EQ(r->count, 0);
    EXPECT_EQ(r->last_close, 0);
    EXPECT_EQ(r->volume, 0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].form, "pricestat");
    EXPECT_EQ(sent[0].start, 0);
    EXPECT_FALSE(sent[0].push);
    EXPECT_EQ(sent[0].market, 1);
}

TEST_F(PriceStatDataMgrTest, LevelsComeBackAscendingAndARepeatedPriceReplacesItsLevel) {
    // Sent out of order on purpose. The second answer names only 1001, so its volume goes from 30
    // to 99 and the other two levels stay.
    mgr.StorePriceStatData(kStock, Levels(kT, {{1002, 10}, {1000, 20}, {1001, 30}}));
    mgr.StorePriceStatData(kStock, Levels(kT + 1000, {{1001, 99}}));
    auto r = mgr.FetchPriceStatchartData(kStock, false);
    ASSERT_EQ(r->count, 3);
    EXPECT_EQ(r->items[0].price, 1000);
    EXPECT_EQ(r->items[1].price, 1001);
    // The unary plus passes a copy, since EXPECT_EQ binds its arguments by reference and a packed
    // field may be misaligned.
    EXPECT_EQ(+r->items[1].volume, 99);
    EXPECT_EQ(+r->items[2].volume, 10);
    EXPECT_EQ(r->last_close, 990);
    EXPECT_EQ(r->last, 1001);
    EXPECT_EQ(r->volume, 5000);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].start, kT + 1000) << "changes since the buffer's time";
}

TEST_F(PriceStatDataMgrTest, NoRequestForPushOptionOffOrInvalidIds) {
    struct Case {
        uint32_t id;
        bool push;
        bool option;
    };
    // The cases share one recorder that is not cleared, so a request from any of them fails the
    // single check at the end.
    for (const Case& c : {Case{kStock, true, true}, Case{kStock, false, false}, Case{0, false, true},
                          Case{0xFFFFFFFFu, false, true}}) {
        requestOption = c.option;
        mgr.FetchPriceStatchartData(c.id, c.push);
    }
    EXPECT_TRUE(sent.empty());
}

// The pushed answer stays silent; the pulled one asks for pushes from its own header time, five
// milliseconds later.
TEST_F(PriceStatDataMgrTest, PulledAnswerSendsAnAttendedFollowUpFromItsTime) {
    PsReq req;
    req.cid = static_cast<int32_t>(kStock);
    mgr.OnPriceStatData(Levels(kT, {{1000, 1}}), req, true);
    EXPECT_TRUE(sent.empty());
    mgr.OnPriceStatData(Levels(kT + 5, {{1000, 1}}), req, false);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].push);
    EXPECT_EQ(sent[0].start, kT + 5);
}

TEST_F(PriceStatDataMgrTest, ReleaseKeepsAttendedAndClearTakesTheMarket) {
    for (uint32_t id : {kStock, kFuture, kUnknown}) mgr.StorePriceStatData(id, Levels(kT, {{1000, 1}}));
    attended.insert({kStock, 6, 0});
    mgr.ReleaseIdle(now + 1);
    EXPECT_TRUE(mgr.HasBuffer(kStock));
    EXPECT_FALSE(mgr.HasBuffer(kFuture));
    // Stored again after the idle release, so that ClearMarket meets a buffer that belongs to no
    // market and must leave it alone.
    mgr.StorePriceStatData(kUnknown, Levels(kT, {{1000, 1}}));
    mgr.ClearMarket(1);
    EXPECT_FALSE(mgr.HasBuffer(kStock));
    EXPECT_TRUE(mgr.HasBuffer(kUnknown));
}

// Both quotes add volume and deals, 100 + 100 and 2 + 2, but only the one with last_inout 1 adds
// inside volume. The buffer's own volume is the quote's running total, 700, not a sum.
TEST_F(PriceStatDataMgrTest, AddQuoteFoldsTheLastDeal) {
    auto commodity = chartDataServices().fetchCommodity(kStock);
    stQuoteExt q;
    q.quote.cid = kStock;
    q.quote.last = 1005;
    q.quote.last_close = 990;
    q.quote.volume = 700;
    q.quote.last_volume = 100;
    q.quote.last_inout = 1;
    q.deal_count_delta = 2;
    mgr.AddQuote(commodity, q);
    q.quote.last_inout = 2;  // outside: not counted as inside volume
    mgr.AddQuote(commodity, q);
    stPriceStatBuffer b = mgr.Buffer(kStock);
    ASSERT_EQ(b.levels.size(), 1u);
    const stPriceStat_T& level = b.levels.at(1005);
    EXPECT_EQ(+level.volume, 200);
    EXPECT_EQ(+level.in_volume, 100);
    EXPECT_EQ(level.deal_count, 4);
    EXPECT_EQ(+b.volume, 700);

    // The copy keeps the stock's id, so a folded quote would show up as a second level, 2000, in
    // the same buffer.
    auto index = std::make_shared<stCommodity>(*commodity);
    index->type = 3;
    q.quote.last = 2000;
    mgr.AddQuote(index, q);
    EXPECT_EQ(mgr.Buffer(kStock).levels.size(), 1u) << "types 3 and 4 are not folded";
}

}  // namespace
