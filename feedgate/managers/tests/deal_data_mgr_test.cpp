/*
 * Checks how CDealDataMgr stores tick answers, serves them as chart data and decides what to ask
 * for next. Ticks() builds an answer, StoreDealData or OnDealData hands it to the manager, and a
 * later fetch returns a selection while its request lands in the fixture's list called sent. That
 * list grows from fetch to fetch, so tests that count requests more than once clear it in between.
 * The last test binds the real request builders and watches the queues of a NetworkIO instead.
 */
#include "feedgate/managers/deal_data_mgr.h"

#include <limits>

#include <gtest/gtest.h>

#include "feedgate/api/api_constants.h"
#include "feedgate/managers/tests/mgrd_chart_fixture.h"
#include "feedgate/wire/channels/network_io.h"

namespace {

using namespace mgrd;
using feedgate::wire::DlBody;
using feedgate::wire::DlReq;

// The digits run from the year down to milliseconds, so adding 1000 raises the seconds by one and
// adding 1 gives the next millisecond.
constexpr qvtime kOpen = 20240105093000000ULL;

// count ticks one second apart from 09:30:00, prices 1000, 1001, ...
DlBody Ticks(int count, qvtime first = kOpen) {
    DlBody body;
    body.head.time = static_cast<int64_t>(first);
    body.head.begin_time = static_cast<int64_t>(first);
    body.head.end_time = static_cast<int64_t>(20240105150000000ULL);
    body.head.total_count = 5000;
    body.head.last_close = 990;
    for (int i = 0; i < count; ++i) {
        stDeal_T d;
        d.time = static_cast<int64_t>(first + 1000ULL * static_cast<qvtime>(i));
        d.price = 1000 + i;
        body.items.push_back(d);
    }
    // Tests that append items after this call leave the count as it was. With Ticks(0) it stays 0
    // and three ticks are still stored, so storing goes by the items and not by this field.
    body.head.count = static_cast<uint16_t>(count);
    return body;
}

qvtime TickTime(int i) {
    return kOpen + 1000ULL * static_cast<qvtime>(i);
}

class DealDataMgrTest : public ChartFixture {
protected:
    CDealDataMgr mgr;
};

TEST_F(DealDataMgrTest, EqualTimesMoveOnByOneMillisecond) {
    DlBody body = Ticks(0);
    for (int price : {1, 2, 3}) {
        stDeal_T d;
        d.time = static_cast<int64_t>(kOpen);
        d.price = price;
        body.items.push_back(d);
    }
    stDeal_T skipped;  // time 0 is no tick
    body.items.push_back(skipped);
    mgr.StoreDealData(kStock, body);
    stDealBuffer b = mgr.Buffer(kStock);
    ASSERT_EQ(b.ticks.size(), 3u);
    // The first tick keeps its time. The second finds kOpen taken and moves to kOpen + 1, the
    // third finds both taken and moves to kOpen + 2, so arrival order survives as key order.
    EXPECT_EQ(b.ticks.at(kOpen).price, 1);
    EXPECT_EQ(b.ticks.at(kOpen + 1).price, 2);
    EXPECT_EQ(b.ticks.at(kOpen + 2).price, 3);
    EXPECT_EQ(body.items[2].time, static_cast<int64_t>(kOpen + 2)) << "the answer carries the stored times";
}

TEST_F(DealDataMgrTest, TickAfterTheLargestTimeIsDropped) {
    // A hostile answer: two ticks at the largest time a tick can carry; the
    // second cannot move on past it.
    DlBody body = Ticks(1);
    for (int price : {7, 8}) {
        stDeal_T d;
        d.time = std::numeric_limits<int64_t>::max();
        d.price = price;
        body.items.push_back(d);
    }
    mgr.StoreDealData(kStock, body);
    stDealBuffer b = mgr.Buffer(kStock);
    ASSERT_EQ(b.ticks.size(), 2u);
    EXPECT_EQ(b.ticks.at(kOpen).price, 1000);
    // Price 7 holds the slot at the largest time. Price 8 has the same time and one millisecond
    // more would overflow the signed field, so it is dropped and the earlier arrival stays.
    EXPECT_EQ(b.ticks.rbegin()->second.price, 7);
}

TEST_F(DealDataMgrTest, AnswerWithoutBoundsOrCloseIsIgnored) {
    // One header field is zeroed per round while the other two stay valid, so each zero is enough
    // by itself to refuse the answer. The rounds share one manager, hence a buffer left by an
    // earlier round would fail the later checks too.
    for (int field = 0; field < 3; ++field) {
        SCOPED_TRACE(field);
        DlBody body = Ticks(3);
        if (field == 0) body.head.begin_time = 0;
        if (field == 1) body.head.end_time = 0;
        if (field == 2) body.head.last_close = 0;
        mgr.StoreDealData(kStock, body);
        EXPECT_FALSE(mgr.HasBuffer(kStock));
    }
}

TEST_F(DealDataMgrTest, FetchSelectsAndRequests) {
    DlBody seventy = Ticks(70);  // 09:30:00 .. 09:31:09
    mgr.StoreDealData(kStock, seventy);
    struct Case {
        const char* name;
        qvtime from;
        int count;
        size_t items;
        qvtime first;
        qvtime request_start;
        int request_rows;
    };
    // A negative count walks back and includes the tick at the from time: 20 back from tick 50
    // gives ticks 31 to 50, and 20 back from tick 4 stops at the first tick with 5 items. When the
    // held ticks answer the question, the request is a refresh of 2880 rows from the newest tick,
    // number 69.
    const Case cases[] = {
        {"20 back from a held tick: full, refresh", TickTime(50), -20, 20, TickTime(31), TickTime(69), 2880},
        {"forwards from a held tick", TickTime(10), 5, 5, TickTime(10), TickTime(69), 2880},
        {"back past the first tick: begin reached, refresh", TickTime(4), -20, 5, TickTime(0), TickTime(69),
         2880},
        {"latest backwards", kQvtimeMax, -100, 70, TickTime(0), TickTime(69), 2880},
        {"forwards past the end: the missing ticks", TickTime(69) + 500, 10, 0, 0, TickTime(69) + 500, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        // The open-ended from time has its own constant on the fetch side and must not go through
        // the conversion to seconds.
        const int64_t from_secs = c.from == kQvtimeMax ? kLatestDataTime : Secs(c.from);
        // Whole seconds only: ticks of the table are one second apart.
        auto r = mgr.FetchDealchartData(kStock, from_secs, c.count, false);
        ASSERT_EQ(r->items.size(), c.items);
        if (c.items) {
            EXPECT_EQ(static_cast<qvtime>(r->items.front().time), c.first);
        }
        for (size_t i = 1; i < r->items.size(); ++i) EXPECT_LT(+r->items[i - 1].time, +r->items[i].time);  // values: the packed field may be misaligned
        EXPECT_TRUE(r->requested);
        EXPECT_EQ(r->last_close, 990);
        // The header said 5000, so the total in a result comes from the ticks held and not from
        // the answer.
        EXPECT_EQ(r->total_count, 70);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].form, "deal");
        EXPECT_FALSE(sent[0].push);
        if (c.from != TickTime(69) + 500) {
            EXPECT_EQ(static_cast<qvtime>(sent[0].start), c.request_start);
        }
        EXPECT_EQ(sent[0].rows, c.request_rows);
    }
}

TEST_F(DealDataMgrTest, LatestWithoutTheFirstTickAsksForTheMissingTicks) {
    DlBody body = Ticks(40, TickTime(100));
    body.head.begin_time = static_cast<int64_t>(kOpen);  // the day starts earlier than what we hold
    mgr.StoreDealData(kStock, body);
    auto r = mgr.FetchDealchartData(kStock, kLatestDataTime, -100, false);
    EXPECT_EQ(r->count, 40);
    EXPECT_FALSE(r->fetch_begin);
    ASSERT_EQ(sent.size(), 1u);
    // The 40 held ticks fall short of 100 and do not reach the begin time, so the caller's own
    // question goes out unchanged, open end and -100 rows, in place of the 2880-row refresh.
    EXPECT_EQ(static_cast<qvtime>(sent[0].start), kQvtimeMax);
    EXPECT_EQ(sent[0].rows, -100);
}

TEST_F(DealDataMgrTest, NewCommodityAsksFromTheFromTime) {
    auto r = mgr.FetchDealchartData(kPushed, Secs(kOpen), -30, false);
    EXPECT_EQ(r->count, 0);
    // Without a buffer there are no bounds to report, so the begin time keeps its unset mark.
    EXPECT_EQ(r->begin_time, static_cast<int64_t>(kQvtimeUnset));
    EXPECT_TRUE(r->requested);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].form, "dealpush") << "market 2 takes the push path";
    EXPECT_EQ(static_cast<qvtime>(sent[0].start), kOpen);
    EXPECT_EQ(sent[0].rows, -30);
}

TEST_F(DealDataMgrTest, RequestedOnlyWhenTheNetworkIOTookTheRequest) {
    // An unknown commodity has market 0, which the builders refuse.
    auto r = mgr.FetchDealchartData(kUnknown, Secs(kOpen), 10, false);
    ASSERT_EQ(sent.size(), 1u);
    // The request did reach the service, as the list shows, but the flag follows the answer of
    // that service and not the mere attempt.
    EXPECT_FALSE(r->requested);
    sent.clear();
    for (bool push : {true, false}) {
        // A request goes out when the push argument and the option differ. Here they are equal in
        // both rounds, so nothing is sent and the flag stays false.
        requestOption = push;  // push fetch with the option on; plain fetch with it off
        r = mgr.FetchDealchartData(kStock, Secs(kOpen), 10, push);
        EXPECT_FALSE(r->requested);
    }
    EXPECT_TRUE(sent.empty());
}

TEST_F(DealDataMgrTest, PulledAnswerSendsAnAttendedRefreshAndAPushedOneNone) {
    DlReq req;
    req.cid = static_cast<int32_t>(kStock);
    DlBody pushed = Ticks(3);
    mgr.OnDealData(pushed, req, true);
    EXPECT_TRUE(sent.empty());
    DlBody pulled = Ticks(5);
    mgr.OnDealData(pulled, req, false);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].form, "deal");
    EXPECT_TRUE(sent[0].push);
    // The follow-up starts at the newest tick of the answer, the fifth one, and carries the push
    // flag that the plain fetches above leave unset.
    EXPECT_EQ(static_cast<qvtime>(sent[0].start), TickTime(4));
    EXPECT_EQ(sent[0].rows, 2880);
}

TEST_F(DealDataMgrTest, FetchBoundsCompareExactTimes) {
    DlBody body = Ticks(3);
    body.head.end_time = static_cast<int64_t>(TickTime(2) + 1);  // same second, not the same tick
    mgr.StoreDealData(kStock, body);
    auto r = mgr.FetchDealchartData(kStock, Secs(kOpen), 3, false);
    EXPECT_TRUE(r->fetch_begin);
    // The last tick is one millisecond short of the end bound. A comparison in whole seconds would
    // call the end reached.
    EXPECT_FALSE(r->fetch_end);
}

TEST_F(DealDataMgrTest, ReleaseAndClear) {
    for (uint32_t id : {kStock, kFuture, kUnknown}) {
        DlBody two = Ticks(2);
        mgr.StoreDealData(id, two);
    }
    // Clearing by market removes the buffer of market 3 and leaves the one of market 0, which the
    // idle release below still needs to find.
    mgr.ClearMarket(3);
    EXPECT_FALSE(mgr.HasBuffer(kFuture));
    EXPECT_TRUE(mgr.HasBuffer(kUnknown));
    // Being attended is what saves kStock from the idle release. The unknown commodity was stored
    // in the same loop but has no such entry, so it goes.
    attended.insert({kStock, 5, 0});
    mgr.ReleaseIdle(now + 1);
    EXPECT_TRUE(mgr.HasBuffer(kStock));
    EXPECT_FALSE(mgr.HasBuffer(kUnknown));
}

TEST_F(DealDataMgrTest, AddQuoteWritesTheTickOfTheQuoteTime) {
    stQuoteExt q;
    q.quote.cid = kStock;
    q.quote.time = kOpen + 1234;
    q.quote.last = 1010;
    q.quote.last_close = 1000;
    q.quote.last_volume = 300;
    q.quote.last_inout = 2;
    q.amount_delta = 5000;
    q.deal_count_delta = 4;
    // No answer was stored before, so the quote itself has to create the buffer and set its last
    // close.
    mgr.AddQuote(nullptr, q);
    stDealBuffer b = mgr.Buffer(kStock);
    ASSERT_EQ(b.ticks.size(), 1u);
    const stDeal_T& d = b.ticks.at(kOpen + 1234);
    EXPECT_EQ(d.price, 1010);
    // The tick takes the volume of the last trade and the amount and deal count deltas, not
    // running totals. Unary plus passes a copy, because EXPECT_EQ binds references and a packed
    // field may be misaligned.
    EXPECT_EQ(+d.volume, 300);
    EXPECT_EQ(+d.amount, 5000);
    EXPECT_EQ(d.trade_type1, 2u);
    EXPECT_EQ(d.deal_count, 4u);
    EXPECT_EQ(b.last_close, 1000);
}

}  // namespace

// The real request builders behind the services: a fetch files its request
// in the network IO's queue (the IO is not opened, so nothing is sent), and
// the builder's refusal of market 0 reaches the result.
namespace {

class DealNetworkIOTest : public mgrd::ChartFixture {};

TEST_F(DealNetworkIOTest, BoundRequestsReachTheNetworkIO) {
    auto channel_services = feedgate::channels::defaultChannelServices();
    // A fixed clock keeps the run independent of the real time. The services were copied into a
    // local, so the change stays within this test.
    channel_services.now = [] { return int64_t{1704420000}; };
    NetworkIO io(channel_services);
    // Binding has to come before the fetch, since the manager reaches the network IO through these
    // services.
    bindChartRequests(chartDataServices(), io);
    CDealDataMgr mgr;
    const auto before = io.Sizes();
    auto r = mgr.FetchDealchartData(mgrd::kStock, mgrd::Secs(kOpen), 10, false);
    EXPECT_TRUE(r->requested);
    const auto after = io.Sizes();
    // The sum of the three queues is compared, so the check holds whichever of them the request is
    // filed in.
    EXPECT_GT(after.prepare + after.send + after.wait, before.prepare + before.send + before.wait);
    r = mgr.FetchDealchartData(mgrd::kUnknown, mgrd::Secs(kOpen), 10, false);
    EXPECT_FALSE(r->requested) << "market 0 is refused by the builder";
}

}  // namespace
