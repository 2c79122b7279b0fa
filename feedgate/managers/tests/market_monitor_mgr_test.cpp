#include "feedgate/managers/market_monitor_mgr.h"

#include <gtest/gtest.h>

#include "feedgate/api/api_constants.h"
#include "feedgate/managers/display_format.h"
#include "feedgate/managers/tests/mgrd_chart_fixture.h"
#include "testkit/world/monitor_events.h"

namespace {

using namespace mgrd;
using feedgate::wire::MM;
using feedgate::wire::MMBody;
using feedgate::wire::MMReq;

constexpr qvtime kBase = 20240105100000000ULL;
constexpr uint32_t kBlock = 0xFFFC0001u;  // holds kStock only

// Adds to the decimal digits of the timestamp, so 1000 is one second. Nothing carries at 60: the
// result is a clock time only for small i, but larger indices still sort in order, which is what
// the paging test relies on.
qvtime EventTime(int i) {
    return kBase + 1000ULL * static_cast<qvtime>(i);
}

// Events at seconds 0..count-1; even ones of kStock with kind 1, odd ones of
// kFuture with kind 2.
MMBody Events(int count, int first = 0) {
    MMBody body;
    body.head.time = static_cast<int64_t>(kBase);
    // Stays at second 0 even when first is larger. Events(1000, 500) therefore holds seconds 500
    // to 1499 while its head says that the service has older ones.
    body.head.begin_time = static_cast<int64_t>(EventTime(0));
    body.head.end_time = static_cast<int64_t>(EventTime(first + count - 1));
    for (int i = first; i < first + count; ++i) {
        MM r;
        r.time = static_cast<int64_t>(EventTime(i));
        r.cid = static_cast<int32_t>(i % 2 ? kFuture : kStock);
        r.event_type = i % 2 ? 2 : 1;
        r.price = 1234;
        r.volume = 500;
        body.items.push_back(r);
    }
    body.head.count = static_cast<uint16_t>(body.items.size());
    body.head.total_count = body.head.count;
    return body;
}

class MarketMonitorMgrTest : public ChartFixture {
protected:
    // The base set-up runs first because the commodity lookup below goes through the chart data
    // services.
    void SetUp() override {
        ChartFixture::SetUp();
        MarketMonitorServices& m = marketMonitorServices();
        m.eventName = [](uint8_t kind) {
            // Only kinds 0 to 2 have a name; kind 11, used below, gets an empty one.
            return kind < 3 ? L"kind" + std::to_wstring(kind) : std::wstring();
        };
        m.blockMember = [](uint32_t block, uint32_t id) { return block == kBlock && id == kStock; };
        m.fetchCommodities = [](const std::vector<uint32_t>& ids) {
            std::vector<stCommodity> out;
            for (uint32_t id : ids) {
                // Works on a copy, so the changed name stays out of the fixture's data. The lookup
                // result is dereferenced unchecked: ids must be ones the fixture knows.
                stCommodity c = *chartDataServices().fetchCommodity(id);
                if (c.id == kStock) c.name[0] = u'甲';
                out.push_back(c);
            }
            return out;
        };
    }
    void TearDown() override {
        // Undone in reverse order, so these callbacks are gone before the chart services they call
        // are torn down.
        resetMarketMonitorServices();
        ChartFixture::TearDown();
    }
    CMarketMonitorMgr mgr;
};

TEST_F(MarketMonitorMgrTest, StoreFillsNamesTextsAndDirections) {
    MMBody body = Events(2);
    MM same_time = body.items[0];
    same_time.event_type = 11;
    same_time.increase_ratio = 5;
    same_time.increase_speed = 30;
    // The head still says 2 after this, yet the item must be stored: the store goes by the items,
    // not by head.count.
    body.items.push_back(same_time);  // replaces the first event
    // Its time is left at the default, and the event must be dropped, which leaves two entries out
    // of four items.
    MM no_time;
    body.items.push_back(no_time);
    mgr.StoreMarketMonitorData(1, body);
    stMarketMonitorEntry e = mgr.Entry(1);
    ASSERT_EQ(e.events.size(), 2u);
    // Events are keyed by time, so two events of one market cannot share a timestamp and the later
    // one wins.
    const stMarketMonitorEvent& first = e.events.at(EventTime(0));
    EXPECT_EQ(first.event_type, 11);
    EXPECT_EQ(first.name, L"甲");
    EXPECT_EQ(first.direction, 2);
    // Price 1234 at a scale of 100 reads 12.34. The second figure depends on the kind: the speed
    // of 30 for kind 11, the volume of 500 for kind 2 below.
    EXPECT_EQ(first.text,
              FormatValueString(12.34, 0, 1, 100, 0) + L"/" + FormatValueString(30, 0, 9, 100, 0));
    const stMarketMonitorEvent& second = e.events.at(EventTime(1));
    EXPECT_EQ(second.event_name, L"kind2");
    EXPECT_EQ(second.direction, 1);
    EXPECT_EQ(second.text,
              FormatValueString(12.34, 0, 1, 100, 0) + L"/" + FormatValueString(500, 0, 2, 100, 0));
}

TEST_F(MarketMonitorMgrTest, DirectionAndTextRules) {
    struct Case {
        uint8_t kind;
        int32_t ratio;
        int32_t direction;
        int parts;  // 1: a single figure, 2: price and figure
    };
    // Kind 11 takes its direction from the ratio, where 1 gives 2 and 0 gives 1. The others are
    // listed with ratio 0 and still differ, so their direction comes from the kind.
    const Case cases[] = {{11, 1, 2, 2}, {11, 0, 1, 2}, {1, 0, 2, 2}, {17, 0, 2, 2}, {16, 0, 1, 2},
                          {5, 0, 2, 1},  {6, 0, 1, 1},  {9, 0, 2, 1}, {10, 0, 1, 1}, {2, 0, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        MM r;
        r.event_type = c.kind;
        r.increase_ratio = c.ratio;
        r.price = 1000;
        EXPECT_EQ(MarketMonitorDirection(r), c.direction);
        const std::wstring text = MarketMonitorText(r, 0, 100);
        EXPECT_EQ(text.find(L'/') != std::wstring::npos, c.parts == 2)
            << std::string(text.begin(), text.end());
    }
}

// The demo's event names stand where the direction rule colours them as
// they move: buying and limit-up kinds rising, selling and falls falling.
TEST_F(MarketMonitorMgrTest, SeededEventKindsGetTheDirectionTheirNameSays) {
    using testkit::world::MonitorMove;
    for (const testkit::world::MonitorEventKind& kind : testkit::world::kMonitorEventKinds) {
        SCOPED_TRACE(kind.name);
        // Both signs are tried on every kind: a BySign kind must flip with the ratio, while the
        // rest must ignore it.
        for (int32_t ratio : {-300, 300}) {
            MM r;
            r.event_type = kind.type;
            r.increase_ratio = ratio;
            const bool rising = kind.move == MonitorMove::Rising || (kind.move == MonitorMove::BySign && ratio > 0);
            EXPECT_EQ(MarketMonitorDirection(r), rising ? 2 : 1);
        }
    }
}

TEST_F(MarketMonitorMgrTest, AnswerWithoutBoundsIsNotStored) {
    MMBody body = Events(3);
    // One missing bound rejects the whole answer, although its three events are valid, and no
    // entry is created for the market.
    body.head.begin_time = 0;
    mgr.StoreMarketMonitorData(1, body);
    EXPECT_FALSE(mgr.HasEntry(1));
}

// A window asked of the manager, without a request to the service.
struct Window {
    const char* name;
    uint32_t block;
    bool filter;
    std::vector<uint8_t> kinds;
    qvtime time;
    int count;
    std::shared_ptr<stMarketMonitorFetchData> of(CMarketMonitorMgr& mgr) const {
        // The true argument suppresses the request. A negative count walks back from time, a
        // positive one forwards.
        return mgr.FetchMarketMonitor(1, block, filter, kinds, time, count, true, 0);
    }
};

TEST_F(MarketMonitorMgrTest, FetchWindowsAndFilters) {
    mgr.StoreMarketMonitorData(1, Events(20));
    struct Case {
        Window window;
        std::vector<int> expected;  // event seconds
    };
    // A start time that matches an event includes it, and results are in ascending order either
    // way. Filters apply before counting: kind 2 with -3 from second 10 skips the even seconds and
    // yields 5, 7 and 9. The kind list matters only when the filter flag is true.
    const Case cases[] = {
        {{"exact backwards", 0, false, {}, EventTime(10), -3}, {8, 9, 10}},
        {{"exact zero count", 0, false, {}, EventTime(10), 0}, {10}},
        {{"between forwards", 0, false, {}, EventTime(10) + 500, 5}, {11, 12, 13, 14, 15}},
        {{"kind filter", 0, true, {2}, EventTime(10), -3}, {5, 7, 9}},
        {{"empty kind list lets nothing through", 0, true, {}, EventTime(10), -3}, {}},
        {{"block filter", kBlock, false, {}, EventTime(10), 3}, {10, 12, 14}},
        {{"before the oldest backwards", 0, false, {}, EventTime(0) - 1, -3}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window.name);
        auto r = c.window.of(mgr);
        std::vector<int> got;
        for (const auto& e : r->events) got.push_back(static_cast<int>((e.time - kBase) / 1000));
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(r->count, static_cast<int32_t>(c.expected.size()));
        // The total and the bounds describe what the service has, so they stay the same for an
        // empty or filtered window.
        EXPECT_EQ(r->total_count, 20);
        EXPECT_EQ(r->begin_time, EventTime(0));
        EXPECT_EQ(r->end_time, EventTime(19));
    }
    EXPECT_TRUE(sent.empty()) << "no-request fetches";
}

// A filtered window reaches the newest (or oldest) event the service has
// when no held event beyond it passes the filters; the status bar's line of a
// block's events follows new events only while its window does.
TEST_F(MarketMonitorMgrTest, FilteredWindowEndsWhereNoFurtherEventPasses) {
    mgr.StoreMarketMonitorData(1, Events(20));  // 19, the newest, is kFuture's
    struct Case {
        Window window;
        bool begin, end;
    };
    // For the block, -1 from the open end yields second 18; only 19 lies beyond and it is
    // kFuture's, so the end is reached. From second 10 the window is 8 and 10, and 12 would still
    // pass, so it is not.
    const Case cases[] = {
        {{"newest of the block", kBlock, false, {}, kOpenUpperBound, -1}, false, true},
        {{"newest of the kind", 0, true, {1}, kOpenUpperBound, -2}, false, true},
        {{"a newer event of the block exists", kBlock, false, {}, EventTime(10), -2}, false, false},
        {{"oldest of the kind", 0, true, {2}, EventTime(3), -5}, true, false},
        {{"every event of the block", kBlock, false, {}, kOpenUpperBound, -20}, true, true},
        {{"unfiltered short of the newest", 0, false, {}, EventTime(18), -1}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window.name);
        auto r = c.window.of(mgr);
        ASSERT_FALSE(r->events.empty());
        EXPECT_EQ(r->fetch_begin, c.begin);
        EXPECT_EQ(r->fetch_end, c.end);
    }
    // A newer event of another commodity leaves the block's window at its end.
    mgr.StoreMarketMonitorData(1, Events(1, 21));
    EXPECT_TRUE(mgr.FetchMarketMonitor(1, kBlock, false, {}, kOpenUpperBound, -1, true, 0)->fetch_end);
    mgr.StoreMarketMonitorData(1, Events(1, 22));
    auto r = mgr.FetchMarketMonitor(1, kBlock, false, {}, kOpenUpperBound, -1, true, 0);
    ASSERT_EQ(r->count, 1);
    EXPECT_EQ(r->events.back().time, EventTime(22));
    EXPECT_TRUE(r->fetch_end);
}

TEST_F(MarketMonitorMgrTest, FetchRequests) {
    // With nothing held, the result is empty with unset bounds, and the request goes backwards
    // from the given time. The last argument travels as the request text.
    auto r = mgr.FetchMarketMonitor(1, 0, false, {}, kBase, -10, false, 5);
    EXPECT_EQ(r->begin_time, kQvtimeUnset);
    EXPECT_EQ(r->total_count, 0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(static_cast<qvtime>(sent[0].start), kBase);
    EXPECT_EQ(sent[0].rows, -10000);
    EXPECT_EQ(sent[0].text, "5");
    EXPECT_FALSE(sent[0].push);

    sent.clear();
    // A count of 0 on an empty manager asks for 256 rows with no start time instead.
    mgr.FetchMarketMonitor(1, 0, false, {}, kBase, 0, false, 5);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(static_cast<qvtime>(sent[0].start), kQvtimeUnset);
    EXPECT_EQ(sent[0].rows, 256);

    mgr.StoreMarketMonitorData(1, Events(20));
    sent.clear();
    r = mgr.FetchMarketMonitor(1, 0, false, {}, EventTime(2), -5, false, 0);
    // Only seconds 0, 1 and 2 exist at or before the start, so five cannot be filled.
    EXPECT_EQ(r->count, 3);
    EXPECT_TRUE(r->fetch_begin) << "the window reaches the service's oldest event";
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(static_cast<qvtime>(sent[0].start), EventTime(19)) << "nothing older exists: ask for newer";
    EXPECT_EQ(sent[0].rows, 256);
}

TEST_F(MarketMonitorMgrTest, FollowUpsPageBackwardsOrAskForTheNewest) {
    MMReq req;
    req.market_id = 1;
    req.rows = -10000;
    MMBody page = Events(1000, 500);  // the service holds older events
    mgr.OnMarketMonitorData(page, req, false);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(static_cast<qvtime>(sent[0].start), EventTime(500));
    // Of the 10000 rows wanted, 1000 came, leaving 9000. One more is asked for because the request
    // starts at second 500, the oldest event already received.
    EXPECT_EQ(sent[0].rows, -9001);
    EXPECT_FALSE(sent[0].push);

    sent.clear();
    // The head again claims older events, but three rows against the same request do not lead to
    // another page back; the follow-up starts at the newest event, second 2002.
    MMBody small = Events(3, 2000);
    mgr.OnMarketMonitorData(small, req, false);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(static_cast<qvtime>(sent[0].start), EventTime(2002));
    EXPECT_EQ(sent[0].rows, 256);
    EXPECT_TRUE(sent[0].push) << "the subscription form";

    sent.clear();
    mgr.OnMarketMonitorData(small, req, true);
    EXPECT_TRUE(sent.empty()) << "a pushed frame asks for nothing";
}

TEST_F(MarketMonitorMgrTest, ClearDropsTheMarket) {
    // Both markets hold events at the same times, so this also shows that entries are kept apart
    // by market.
    mgr.StoreMarketMonitorData(1, Events(2));
    mgr.StoreMarketMonitorData(2, Events(2));
    mgr.ClearMarketData(1);
    EXPECT_FALSE(mgr.HasEntry(1));
    EXPECT_TRUE(mgr.HasEntry(2));
}

}  // namespace
