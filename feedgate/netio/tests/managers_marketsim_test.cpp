// The data managers served through the network IO manager by the real
// request channel against the market-data test server: every fetch sends
// its request, the answer is dispatched into the manager and announced on
// its signal, and the next fetch gives the world's data.

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "datahelpers/qvtime.h"
#include "feedgate/api/api_constants.h"
#include "feedgate/managers/deal_data_mgr.h"
#include "feedgate/managers/history_data_mgr.h"
#include "feedgate/managers/market_monitor_mgr.h"
#include "feedgate/managers/min_data_mgr.h"
#include "feedgate/managers/pricestat_data_mgr.h"
#include "feedgate/store/db_mgr.h"
#include "feedgate/store/static_data_mgr.h"
#include "market_sim.h"
#include "netio_fixture.h"
#include "testkit/marketsim/wirelink_to_sim.h"
#include "testkit/world/day_roll.h"
#include "testkit/world/monitor_events.h"
#include "wirelink.h"

namespace {

using netiotest::Arrival;
using netiotest::ManagerTest;
using netiotest::waitFor;
using netiotest::world;
namespace tw = testkit::world;

class AgainstMarketsim : public ManagerTest {
protected:
    feedgate::channels::ChannelServices channelServices() override {
        auto s = DataServiceChannelServices();
        s.writeLogLevel = [] { return 0; };
        s.now = [this] { return static_cast<std::int64_t>(std::time(nullptr)) + ahead_.load(); };
        return s;
    }

    void SetUp() override {
        ASSERT_TRUE(sim_.start(0));
        testkit::marketsim::connectWirelinkTo(sim_.port());
        ManagerTest::SetUp();
        if (HasFatalFailure()) return;
        // The chart managers live on the market's clock, as in a session.
        chartDataServices().now = [this] { return static_cast<qvtime>(sim_.now()); };
        mgr_->_network_io.Open();
        ASSERT_TRUE(waitFor([] { return wirelink::status().signed_in; }));
        today_ = static_cast<int>(sim_.now() / 1000000000ULL);
    }

    void TearDown() override {
        ManagerTest::TearDown();
        sim_.stop();
    }

    // Waits for a raise of the signal about the id; returns it.
    bool waitArrival(const std::string& signal, std::uint32_t id, Arrival* out = nullptr, std::size_t after = 0) {
        Arrival found;
        const bool ok = waitFor([&] {
            const auto seen = arrivals();
            for (std::size_t i = after; i < seen.size(); ++i)
                if (seen[i].signal == signal && !seen[i].ids.empty() && seen[i].ids.front() == id) {
                    found = seen[i];
                    return true;
                }
            return false;
        });
        if (out) *out = found;
        return ok;
    }

    // A share of market 1 with an ex-rights day in the world's last year.
    std::uint32_t shareWithExRights() const {
        for (const auto& e : world().exRights())
            if (e.date >= 20260601 && world().commodity(e.id)->market == 1) return e.id;
        return 0;
    }

    std::shared_ptr<stKchartFetchData> kline(std::uint32_t id, eTimePeriod_T period, std::int32_t mode, int rows,
                                            bool push) {
        stDividedInfo_T divided;
        divided.time = static_cast<std::int64_t>(kUnsetTime);
        divided.mode = mode;
        return CHistoryDataMgr::Instance().FetchKchartData(id, period, divided, kLatestDataTime, rows, push);
    }

    // Asks, waits for the answer, and fetches what arrived.
    std::shared_ptr<stKchartFetchData> klineServed(std::uint32_t id, eTimePeriod_T period, std::int32_t mode,
                                                   int rows, int expected_period) {
        const std::size_t before = arrivals().size();
        kline(id, period, mode, rows, false);
        Arrival a;
        EXPECT_TRUE(waitArrival("history.pull", id, &a, before));
        EXPECT_EQ(a.kind, 8);
        EXPECT_EQ(a.period, expected_period);
        EXPECT_EQ(a.rows, rows);
        return kline(id, period, mode, rows, true);
    }

    // The world's daily bars up to yesterday, the last n.
    std::vector<tw::Bar> worldBars(std::uint32_t id, std::size_t n) const {
        auto bars = world().dailyBars(id, world().config().firstDate, world().previousTradingDay(today_));
        if (bars.size() > n) bars.erase(bars.begin(), bars.end() - static_cast<std::ptrdiff_t>(n));
        return bars;
    }

    testkit::marketsim::MarketSim sim_{world()};
    std::atomic<std::int64_t> ahead_{0};
    int today_ = 0;
};

// Compares the result (without today's running bar) with the world's bars.
void expectBars(const stKchartFetchData& r, const std::vector<tw::Bar>& bars) {
    ASSERT_GE(r.items.size(), bars.size());
    const std::size_t offset = r.items.size() - 1 - bars.size();  // the last item is today's
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto& got = r.items[offset + i];
        ASSERT_EQ(+got.time, bars[i].time) << i;
        EXPECT_EQ(got.close, bars[i].close) << i;
        EXPECT_EQ(got.open, bars[i].open) << i;
        EXPECT_EQ(+got.volume, bars[i].volume) << i;
    }
}

TEST_F(AgainstMarketsim, DailyBarsWithAndWithoutExRights) {
    const std::uint32_t id = shareWithExRights();
    ASSERT_NE(id, 0u);
    const auto raw = klineServed(id, PERIOD_DAY, DIVIDED_NONE, -300, PERIOD_DAY);
    ASSERT_EQ(raw->count, 300);
    expectBars(*raw, worldBars(id, 299));

    // Both adjustments come from the same buffer and the stored dividends.
    int ex_date = 0;
    for (const auto& e : world().exRights(id))
        if (e.date >= 20260601) ex_date = e.date;
    const std::uint64_t ex_time = static_cast<std::uint64_t>(ex_date) * 1000000000ULL;
    const auto forward = kline(id, PERIOD_DAY, DIVIDED_FORWARD, -300, true);
    const auto backward = kline(id, PERIOD_DAY, DIVIDED_BACKWARD, -300, true);
    ASSERT_EQ(forward->count, raw->count);
    ASSERT_EQ(backward->count, raw->count);
    bool forward_moved_before = false, backward_moved_after = false;
    for (std::size_t i = 0; i < raw->items.size(); ++i) {
        const auto& r = raw->items[i];
        if (r.time >= ex_time) {
            EXPECT_EQ(forward->items[i].close, r.close) << r.time;
            backward_moved_after = backward_moved_after || backward->items[i].close != r.close;
        } else {
            forward_moved_before = forward_moved_before || forward->items[i].close != r.close;
            if (r.time < 20250101000000000ULL) {
                EXPECT_EQ(backward->items[i].close, r.close) << r.time;
            }
        }
    }
    EXPECT_TRUE(forward_moved_before);
    EXPECT_TRUE(backward_moved_after);
}

// The world's daily bars grouped into calendar weeks (Sunday to Saturday):
// first open, last close and time, summed volume.
std::vector<tw::Bar> weeksOf(const std::vector<tw::Bar>& daily) {
    using namespace std::chrono;
    std::vector<tw::Bar> weeks;
    long long current = -1;
    for (const auto& d : daily) {
        const int date = static_cast<int>(d.time / 1000000000ULL);
        const sys_days day{year_month_day{year{date / 10000}, month{static_cast<unsigned>(date / 100 % 100)},
                                          std::chrono::day{static_cast<unsigned>(date % 100)}}};
        const long long sunday = (day - days{weekday{day}.c_encoding()}).time_since_epoch().count();
        if (sunday != current) {
            weeks.push_back(d);
            current = sunday;
            continue;
        }
        tw::Bar& w = weeks.back();
        w.close = d.close;
        w.time = d.time;
        w.volume += d.volume;
        w.high = std::max(w.high, d.high);
        w.low = std::min(w.low, d.low);
    }
    return weeks;
}

TEST_F(AgainstMarketsim, WeekAndMinutePeriodsServeTheWorldsBarsOfThatPeriod) {
    const std::uint32_t id = shareWithExRights();
    const auto week = klineServed(id, PERIOD_WEEK, DIVIDED_NONE, -20, PERIOD_WEEK);
    ASSERT_GE(week->count, 10);
    // Every finished week (all but the running last one) is the world's.
    const auto weeks = weeksOf(world().dailyBars(id, world().config().firstDate, world().previousTradingDay(today_)));
    std::map<std::uint64_t, tw::Bar> byTime;
    for (const auto& w : weeks) byTime[w.time] = w;
    for (std::size_t i = week->items.size() - 9; i + 1 < week->items.size(); ++i) {
        const auto& got = week->items[i];
        const auto want = byTime.find(got.time);
        ASSERT_NE(want, byTime.end()) << got.time;
        EXPECT_EQ(got.open, want->second.open) << got.time;
        EXPECT_EQ(got.close, want->second.close) << got.time;
        EXPECT_EQ(got.high, want->second.high) << got.time;
        EXPECT_EQ(+got.volume, want->second.volume) << got.time;
    }

    // The ex-rights week travels as its own period code and is announced as week.
    EXPECT_GT(klineServed(id, PERIOD_WEEK, DIVIDED_FORWARD, -20, PERIOD_WEEK)->count, 0);

    // Five-minute bars of the last full trading day: five world minutes each.
    const auto five = klineServed(id, PERIOD_MIN5, DIVIDED_NONE, -400, PERIOD_MIN5);
    const int yesterday = world().previousTradingDay(today_);
    const auto minutes = world().minuteBars(id, yesterday);
    ASSERT_GE(minutes.size(), 10u);
    std::vector<stHistory_T> ofYesterday;
    for (const auto& item : five->items)
        if (item.time / 1000000000ULL == static_cast<std::uint64_t>(yesterday)) ofYesterday.push_back(item);
    ASSERT_EQ(ofYesterday.size(), (minutes.size() + 4) / 5);
    for (std::size_t k = 0; k < ofYesterday.size(); ++k) {
        const std::size_t lastMinute = std::min(minutes.size(), 5 * k + 5) - 1;
        EXPECT_EQ(+ofYesterday[k].time, +minutes[lastMinute].time) << k;
        EXPECT_EQ(ofYesterday[k].open, minutes[5 * k].open) << k;
        EXPECT_EQ(ofYesterday[k].close, minutes[lastMinute].close) << k;
    }
}

TEST_F(AgainstMarketsim, AFollowUpFetchAsksForTheOlderBars) {
    const std::uint32_t id = shareWithExRights();
    ASSERT_EQ(klineServed(id, PERIOD_DAY, DIVIDED_NONE, -50, PERIOD_DAY)->count, 50);
    const auto more = klineServed(id, PERIOD_DAY, DIVIDED_NONE, -200, PERIOD_DAY);
    ASSERT_EQ(more->count, 200);
    expectBars(*more, worldBars(id, 199));
}

TEST_F(AgainstMarketsim, BarsSurviveARestartAndIdleBuffersAreReleased) {
    const std::uint32_t id = shareWithExRights();
    const auto served = klineServed(id, PERIOD_DAY, DIVIDED_NONE, -120, PERIOD_DAY);
    ASSERT_EQ(served->count, 120);

    // Twenty minutes later nobody has fetched them: the next purge saves and
    // drops the entry.
    ahead_ = 2000;
    mgr_->PurgeIdleBuffers();
    stHistoryEntry entry;
    EXPECT_FALSE(CHistoryDataMgr::Instance().PeekEntry({id, DATATYPE_HISTORY, PERIOD_DAY}, entry));
    CHistoryDataMgr::Instance().FlushSaves();

    // A new manager over the same install folder reads them from the store.
    HistoryServices offline = defaultHistoryServices();
    offline.requestOption = [] { return false; };
    CHistoryDataMgr restarted(offline);
    const auto stored = restarted.FetchKchartData(id, PERIOD_DAY, {}, kLatestDataTime, -120, false);
    ASSERT_EQ(stored->count, 120);
    for (int i = 0; i < 120; ++i) {
        EXPECT_EQ(+stored->items[i].time, +served->items[i].time) << i;
        EXPECT_EQ(stored->items[i].close, served->items[i].close) << i;
    }
}

TEST_F(AgainstMarketsim, MinutesTicksPriceStatisticsAndEventsAreServed) {
    const std::uint32_t id = shareWithExRights();
    const auto& sessions = world().minutes(id, today_);
    const std::uint64_t now = sim_.now();

    // Minutes of today from the open, with the caller's tag.
    const std::int64_t open = qvtime_to_time_t(static_cast<qvtime>(today_) * 1000000000ULL + 93000000ULL);
    CMinDataMgr::Instance().FetchMinchartData(id, open, 240, false, 7);
    Arrival a;
    ASSERT_TRUE(waitArrival("min.pull", id, &a));
    EXPECT_EQ(a.number, 7u);
    const auto minutes = CMinDataMgr::Instance().FetchMinchartData(id, open, 240, true, 7);
    ASSERT_GT(minutes->count, 0);
    std::size_t held = 0;
    for (const auto& m : sessions)
        if (m.time <= now) ++held;
    EXPECT_EQ(static_cast<std::size_t>(minutes->count), held);
    for (std::size_t i = 0; i < minutes->items.size() && i < sessions.size(); ++i)
        EXPECT_EQ(minutes->items[i].price, sessions[i].price) << i;

    // Ticks: kept in time order, equal times one millisecond apart.
    CDealDataMgr::Instance().FetchDealchartData(id, open, 100, false);
    ASSERT_TRUE(waitArrival("deal.pull", id));
    const auto ticks = CDealDataMgr::Instance().FetchDealchartData(id, open, 100, true);
    ASSERT_GT(ticks->count, 0);
    for (std::size_t i = 1; i < ticks->items.size(); ++i)
        EXPECT_GT(+ticks->items[i].time, +ticks->items[i - 1].time) << i;

    // Price statistics.
    CPriceStatDataMgr::Instance().FetchPriceStatchartData(id, false);
    ASSERT_TRUE(waitArrival("pricestat.pull", id));
    const auto stats = CPriceStatDataMgr::Instance().FetchPriceStatchartData(id, true);
    ASSERT_GT(stats->count, 0);
    for (std::size_t i = 1; i < stats->items.size(); ++i) EXPECT_GT(stats->items[i].price, stats->items[i - 1].price);

    // Market-monitor events of market 1, with the caller's tag.
    CMarketMonitorMgr::Instance().FetchMarketMonitor(1, 0, false, {}, kLatestDataTime, -50, false, 5);
    ASSERT_TRUE(waitArrival("monitor.pull", 0, &a));
    EXPECT_EQ(a.number, 5u);
    EXPECT_EQ(a.kind, 11);
}

// History minutes of one to ten earlier days reach the minute manager's
// history store and are announced as kind 12 with the caller's tag.
TEST_F(AgainstMarketsim, HistoryMinutesOfOneToTenDaysAreServed) {
    const std::uint32_t id = shareWithExRights();
    const int yesterday = world().previousTradingDay(today_);
    for (int days : {1, 10}) {
        SCOPED_TRACE(days);
        clearRecords();
        ASSERT_EQ(mgr_->_network_io.RequestHisMinData(1, static_cast<std::int32_t>(id), static_cast<std::uint32_t>(yesterday),
                                                      true, days, "3", false),
                  0);
        Arrival a;
        ASSERT_TRUE(waitArrival("min.pull", id, &a));
        EXPECT_EQ(a.kind, 12);
        EXPECT_EQ(a.period, 11);
        EXPECT_EQ(a.rows, days);
        EXPECT_EQ(a.number, 3u);
        std::size_t expected = 0;
        for (int d = yesterday, n = 0; d && n < days; d = world().previousTradingDay(d), ++n)
            expected += world().minutes(id, d).size();
        EXPECT_EQ(static_cast<std::size_t>(a.count), expected);
        EXPECT_GT(CMinDataMgr::Instance().HistoryDayCount(id), 0u);
    }
}

TEST_F(AgainstMarketsim, PushedMinutesReachThePushSignal) {
    const std::uint32_t id = shareWithExRights();
    sim_.setMarketStatus(1, 2);
    mgr_->_network_io.AddAttendData(id, 4, 11);
    ASSERT_EQ(mgr_->_network_io.RequestMinPushData(1, id, 0, 0, -240, ""), 0);
    ASSERT_TRUE(waitArrival("min.push", id));
    mgr_->_network_io.AttendDataRelease(id, 4, 11);
}

// The day's market-monitor events say what the prices did, and with the
// market's attend record new ones follow the market's clock.
TEST_F(AgainstMarketsim, MarketMonitorEventsFollowThePricesAndTheClock) {
    sim_.setMarketStatus(1, 2);
    sim_.setTime(tw::makeTime(today_, 11 * 60));
    mgr_->_network_io.AddAttendData(1, 11, 0);
    auto& monitor = CMarketMonitorMgr::Instance();
    constexpr std::uint64_t kNewest = 30010101000000000ULL;  // the held events are read by decimal times
    monitor.FetchMarketMonitor(1, 0, false, {}, kNewest, -1000, false, 5);
    ASSERT_TRUE(waitArrival("monitor.pull", 0));
    const auto morning = monitor.FetchMarketMonitor(1, 0, false, {}, kNewest, -1000, true, 0);
    ASSERT_GT(morning->count, 10);
    std::set<int> kinds;
    for (const stMarketMonitorEvent& e : morning->events) {
        SCOPED_TRACE(std::to_string(e.time) + " kind " + std::to_string(e.event_type));
        kinds.insert(e.event_type);
        const auto kind = std::find_if(std::begin(tw::kMonitorEventKinds), std::end(tw::kMonitorEventKinds),
                                       [&](const tw::MonitorEventKind& k) { return k.type == e.event_type; });
        ASSERT_NE(kind, std::end(tw::kMonitorEventKinds)) << "a kind the static data names";
        EXPECT_EQ(e.direction, kind->move == tw::MonitorMove::Rising ? 2 : 1) << kind->name;
        const tw::Quote q = world().quoteAt(e.cid, e.time);
        namespace me = tw::monitor_event;
        switch (e.event_type) {
            case me::kLimitUpSealed: EXPECT_TRUE(q.limitUp && e.price == q.limitUp); break;
            case me::kLimitDownSealed: EXPECT_TRUE(q.limitDown && e.price == q.limitDown); break;
            case me::kQuickRise: EXPECT_GE(e.increase_speed, 100); break;
            case me::kQuickFall: EXPECT_LE(e.increase_speed, -100); break;
            case me::kBigBuy:
            case me::kBigSell: {
                // A trade of the world in the three minutes before, of that
                // price, size and side.
                const int side = e.event_type == me::kBigBuy ? 1 : 2;
                const int hhmm = static_cast<int>(e.time / 100000 % 10000);
                const std::uint64_t from = tw::makeTime(today_, hhmm / 100 * 60 + hhmm % 100 - 3);
                bool found = false;
                for (const tw::Tick& t : world().ticks(e.cid, today_))
                    found = found || (t.time > from && t.time <= e.time && t.price == e.price && t.volume == e.volume &&
                                      t.direction == side);
                EXPECT_TRUE(found);
                break;
            }
            default: break;
        }
    }
    EXPECT_TRUE(kinds.count(tw::monitor_event::kBigBuy) && kinds.count(tw::monitor_event::kBigSell))
        << "large buys and sells both happen";

    // The afternoon goes on: the newer events are pushed.
    const std::size_t before = arrivals().size();
    const std::uint64_t newest = morning->events.back().time;
    sim_.setTime(tw::makeTime(today_, 13 * 60 + 30));
    ahead_ += 60;  // the subscription's next turn comes at once
    ASSERT_TRUE(waitFor([&] {
        const auto seen = arrivals();
        for (std::size_t i = before; i < seen.size(); ++i)
            if (seen[i].signal == "monitor.push" && seen[i].count > 0) return true;
        return false;
    })) << "no newer events were pushed";
    const auto later = monitor.FetchMarketMonitor(1, 0, false, {}, kNewest, -1000, true, 0);
    ASSERT_GT(later->count, morning->count);
    EXPECT_GT(later->events.back().time, newest);
    EXPECT_LE(later->events.back().time, sim_.now());
    mgr_->_network_io.AttendDataRelease(1, 11, 0);
}

}  // namespace

// A session running into the next trading day: the market-status
// subscription, sent again at each of its turns, hears the new day before
// its open and then the open. The new day, heard before its open, clears
// the market's buffers and tells the data API's listeners once (notice 0,
// on which the terminal's panes drop the old day and it fetches the new
// static data); its open clears nothing more.
TEST_F(AgainstMarketsim, TheStatusSubscriptionHearsTheNextDaysOpenOnce) {
    auto heard = [](std::uint64_t time, int status) {
        const auto s = CStaticDataMgr::Instance().FetchMarketStatus(1);
        return s && s->market_status == status && static_cast<std::uint64_t>(s->time) == time;
    };
    auto newDayNotices = [this] {
        const auto seen = notices();
        return std::count_if(seen.begin(), seen.end(), [](const netiotest::Notice& n) { return n.kind == 0; });
    };
    // An answer about a share of the market attends the market's status.
    klineServed(shareWithExRights(), PERIOD_DAY, DIVIDED_NONE, -10, PERIOD_DAY);
    ASSERT_TRUE(waitFor([&] { return heard(sim_.now(), 2); })) << "the status of the running day";

    // The server moves on to the longer world; the worlds outlive the server.
    static const tw::DayRoll roll = tw::rollDay(world());
    sim_.setWorld(*roll.world);
    struct Turn {
        int minute;
        int status;
        long notices;
    } turns[] = {{9 * 60 + 15, 0, 1}, {9 * 60 + 31, 2, 1}, {10 * 60, 2, 1}};
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.minute);
        const std::uint64_t time = tw::makeTime(roll.date, t.minute);
        sim_.setTime(time);
        ahead_ += 31;  // the subscription's next turn comes at once
        ASSERT_TRUE(waitFor([&] { return heard(time, t.status); }));
        EXPECT_EQ(newDayNotices(), t.notices);
    }
    const auto cleared = notices();
    const auto notice = std::find_if(cleared.begin(), cleared.end(), [](const netiotest::Notice& n) { return n.kind == 0; });
    ASSERT_NE(notice, cleared.end());
    EXPECT_EQ(notice->value, 1) << "the market cleared";
}

// After a new sign-in (the server restarted for the day, or the line
// dropped) the status subscription goes out at once, not at its next turn.
TEST_F(AgainstMarketsim, ANewSignInAsksForTheMarketsStatusAtOnce) {
    auto heard = [](std::uint64_t time, int status) {
        const auto s = CStaticDataMgr::Instance().FetchMarketStatus(1);
        return s && s->market_status == status && static_cast<std::uint64_t>(s->time) == time;
    };
    klineServed(shareWithExRights(), PERIOD_DAY, DIVIDED_NONE, -10, PERIOD_DAY);
    ASSERT_TRUE(waitFor([&] { return heard(sim_.now(), 2); }));
    const int signIns = sim_.signIns();
    const std::uint64_t close = tw::makeTime(today_, 15 * 60 + 30);
    sim_.setTime(close);
    sim_.closeConnections();
    ASSERT_TRUE(waitFor([&] { return sim_.signIns() > signIns; }));
    EXPECT_TRUE(waitFor([&] { return heard(close, 3); })) << "the channel's clock stood still: no turn came due";
}
