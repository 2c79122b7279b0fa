// The response dispatch fed with frames by hand: which manager gets each
// answer, which signal announces it and with which summary; the market
// clear of a new trading day and the periodic release of idle buffers.

#include <gtest/gtest.h>

#include "feedgate/api/api_constants.h"
#include "feedgate/api/fault_report.h"
#include "feedgate/managers/deal_data_mgr.h"
#include "feedgate/managers/history_data_mgr.h"
#include "feedgate/managers/min_data_mgr.h"
#include "feedgate/netio/request_option.h"
#include "feedgate/store/static_data_mgr.h"
#include "feedgate/wire/wire_codec.h"
#include "netio_fixture.h"

namespace fw = feedgate::wire;

namespace {

using netiotest::Arrival;
using netiotest::ManagerTest;
using netiotest::world;

// Expected as both first and last time when an answer announces no time range.
constexpr std::uint64_t kNoTime = kOpenUpperBound;
constexpr std::uint64_t kDay = 20261211000000000ULL;

// Encodes a single record, such as a request; encBody below is for a head followed by its items.
template <typename T>
std::vector<std::uint8_t> enc(const T& record) {
    feedgate::ByteWriter out;
    fw::Encode(out, record);
    return out.take();
}
template <typename B>
std::vector<std::uint8_t> encBody(const B& body) {
    feedgate::ByteWriter out;
    fw::EncodeBody(out, body);
    return out.take();
}
// Takes the first part by value, so it can be extended and returned without touching the caller's
// bytes.
std::vector<std::uint8_t> concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Lowest byte first, as real-time frames carry the commodity id: 0x01020304 becomes 04 03 02 01.
std::vector<std::uint8_t> u32(std::uint32_t v) { return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)}; }

// Finds the n-th A share of market 1, counted from 0. The && chain reaches n-- only for a matching
// commodity, so others do not use up the count. Returns 0 when there are too few, which the first
// dispatch test checks for.
std::uint32_t stock(int n = 0) {
    for (const auto& c : world().commodities())
        if (c.market == 1 && c.kind == testkit::world::Kind::AShare && n-- == 0) return c.id;
    return 0;
}

// The two header fields the tests vary, plus the body. dispatch copies them into real frame
// headers.
struct Frame {
    std::uint16_t type = 0;
    std::uint16_t record_number = 1;
    std::vector<std::uint8_t> body;
};

// One row of the table test: what was asked, what came back and what listeners must see. The
// signal is compared through its own field, so the one inside expected is left empty.
struct DispatchCase {
    const char* name;
    Frame request;  // type 0: no request (an unsolicited frame)
    Frame answer;
    std::string text;
    bool from_push;
    const char* signal;  // "" when nothing is raised
    Arrival expected;
};

class Dispatch : public ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        // No follow-up requests from the managers' answer paths.
        SetRequestNetworkIOOption(false);
    }

    // Calls the dispatch directly, with no socket between. Type 0 passes a null request header and
    // a null body, which is how an unsolicited frame looks to the manager.
    void dispatch(const Frame& request, const Frame& answer, const std::string& text, bool from_push) {
        stFrameHeader_T rh, ah;
        rh.type = request.type;
        rh.record_number = request.record_number;
        ah.type = answer.type;
        ah.record_number = answer.record_number;
        const bool has_request = request.type != 0;
        mgr_->DispatchResponse(has_request ? &rh : nullptr, has_request ? request.body.data() : nullptr,
                               static_cast<std::int32_t>(request.body.size()), text, &ah, answer.body.data(),
                               static_cast<std::int32_t>(answer.body.size()), from_push);
    }

    // One market-status answer of one record.
    void status(std::uint16_t market, std::uint64_t time, std::uint8_t value) {
        fw::Ms ms;
        ms.time = static_cast<std::int64_t>(time);
        ms.market_id = market;
        ms.market_status = value;
        dispatch({fw::kTypeMarketStatus, 1, enc(fw::MsReq{market, 0})}, {0xC001, 1, enc(ms)}, "", true);
    }

    // Counts over all notices recorded so far, so the tests compare running totals and not the
    // clears since the last step.
    int marketClears() {
        int n = 0;
        for (const auto& x : notices())
            if (x.kind == NOTICE_MARKET_NEWDAY) ++n;
        return n;
    }
};

// Builds a minute answer whose items carry the minute of the day: index 570 is 9 * 60 + 30, so
// 09:30. An empty index list gives a valid body with a count of 0.
fw::MinBody minutes(std::uint64_t end_time, std::vector<std::uint16_t> indexes) {
    fw::MinBody b;
    b.head.time = static_cast<std::int64_t>(end_time);
    b.head.begin_time = static_cast<std::int64_t>(kDay + 93000000);
    b.head.end_time = static_cast<std::int64_t>(end_time);
    b.head.last_close = 1000;
    for (auto i : indexes) {
        fw::Min m;
        m.index = i;
        m.price = 1010;
        m.volume = 100;
        b.items.push_back(m);
    }
    // Both counts are taken from the items, so the body is complete in itself; the decoder
    // compares the count with the bytes that follow.
    b.head.count = static_cast<std::uint16_t>(b.items.size());
    b.head.total_count = b.head.count;
    return b;
}

// The times must be in ascending order, because the last one is used as the end time of the head.
// An empty list gives 0 there.
fw::DlBody deals(std::vector<std::int64_t> times) {
    fw::DlBody b;
    b.head.time = b.head.end_time = times.empty() ? 0 : times.back();
    b.head.begin_time = static_cast<std::int64_t>(kDay + 93000000);
    b.head.last_close = 1000;
    for (auto t : times) {
        fw::Dl d;
        d.time = t;
        d.price = 1001;
        d.volume = 100;
        b.items.push_back(d);
    }
    b.head.count = b.head.total_count = static_cast<std::uint16_t>(times.size());
    return b;
}

// Builds history bars with one flat price, since the tests look at times and counts. The head
// takes its range from the first and last bar, and keeps its defaults when there are none.
fw::HisBody bars(std::vector<std::uint64_t> times) {
    fw::HisBody b;
    for (auto t : times) {
        fw::His h;
        h.time = t;
        h.close = h.open = h.high = h.low = h.last_close = 1000;
        h.volume = 10;
        b.items.push_back(h);
    }
    if (!times.empty()) b.head.begin_time = static_cast<std::int64_t>(times.front()), b.head.end_time = static_cast<std::int64_t>(times.back());
    b.head.count = b.head.total_count = static_cast<std::uint16_t>(times.size());
    return b;
}

TEST_F(Dispatch, EachAnswerReachesItsManagerAndRaisesItsSignal) {
    const std::uint32_t id = stock();
    ASSERT_NE(id, 0u);
    // Block ids are the row number added to 0xFFFC0000; the sorted page is expected to be
    // announced under this id, not under its wire form.
    const std::uint32_t block = 0xFFFC0000u + world().blocks().front().row;
    stQuote_T quote;
    quote.cid = static_cast<std::int32_t>(id);
    quote.time = static_cast<std::int64_t>(kDay + 93500000);
    quote.last = 1234;

    fw::MinReq min_req;
    min_req.cid = static_cast<std::int32_t>(id);
    // The rows of a request come back unchanged in the arrival, so distinct numbers such as -240,
    // -50 and -30 show that each answer was matched with its own request.
    min_req.rows = -240;
    fw::DlReq deal_req{static_cast<std::int32_t>(id), static_cast<std::int64_t>(kDay), -50};
    fw::PsReq ps_req{static_cast<std::int32_t>(id), 0};
    // 20 is the period code on the wire. The signal reports it as period 4, as code 22 is reported
    // as 2 further down.
    fw::HisReq his_req{static_cast<std::int32_t>(id), 20, 0, -2};
    fw::MMReq mm_req{1, 0, -30};
    fw::HisMinReq hismin_req;
    hismin_req.cid = static_cast<std::int32_t>(id);
    hismin_req.start_date = 20261210;
    // For history minutes the number of days takes the place of rows in the arrival, hence the 3
    // expected there.
    hismin_req.days = 3;
    fw::QsReq sort_req;
    sort_req.block_id = fw::ToWireBlockId(block);
    sort_req.title_id = 91;
    sort_req.rows = 5;
    fw::ShortQsBody short_page;
    short_page.head.time = static_cast<std::int64_t>(kDay + 93500000);
    short_page.items.resize(1);
    short_page.items[0].cid = static_cast<std::int32_t>(id);
    short_page.head.count = 1;
    fw::MMBody events;
    events.items.resize(1);
    events.items[0].time = static_cast<std::int64_t>(kDay + 94000000);
    events.items[0].cid = static_cast<std::int32_t>(id);
    events.head.count = events.head.total_count = 1;
    fw::HisMinBody hismin;
    // Only the day of this head time shows in the result: index 570 on 20261210 is announced as
    // 09:30 of that day, not as 15:00.
    hismin.head.time = static_cast<std::int64_t>(20261210150000000ULL);
    hismin.items.resize(1);
    hismin.items[0].index = 570;
    hismin.head.count = 1;
    fw::PsBody stats;

    // Shared by three cases. With the text "77" the answer is announced for group 77 on sort.pull,
    // with no text for the commodity on quote.pull, and without records not at all.
    const Frame ql_req{fw::kTypeQuoteList, 1, enc(fw::QlReq{static_cast<std::int32_t>(id), 0})};
    const std::uint64_t t930 = kDay + 93000000, t931 = kDay + 93100000;
    const std::vector<std::uint32_t> one{id};

    // Answer types 0x80xx belong to pulled requests, 0xC0xx to pushed ones and 0xC8xx are
    // real-time frames that start with the commodity id, or are quotes that hold it. The from_push
    // flag, not the type, picks the signal: 0xC805 with false arrives on deal.pull. Two deals at
    // the same time are stored as t930 and t930 + 1, so neither replaces the other.
    const DispatchCase cases[] = {
        {"pulled minutes, one record", {4, 1, enc(min_req)}, {0x8004, 1, encBody(minutes(kDay + 150000000, {570}))},
         "42", false, "min.pull", {"", one, 4, 11, -240, t930, t930, 1, 42}},
        {"pulled minutes, none", {4, 1, enc(min_req)}, {0x8004, 1, encBody(minutes(kDay + 150000000, {}))},
         "", false, "min.pull", {"", one, 4, 11, -240, kNoTime, kNoTime, 0, 0}},
        {"pushed minutes, two records", {0x4004, 1, enc(min_req)},
         {0xC004, 1, encBody(minutes(kDay + 150000000, {570, 571}))}, "", true, "min.push",
         {"", one, 4, 11, -240, t930, t931, 2, 0}},
        {"pushed deals; equal times kept one millisecond apart", {0x4005, 1, enc(deal_req)},
         {0xC005, 1, encBody(deals({static_cast<std::int64_t>(t930), static_cast<std::int64_t>(t930)}))}, "", true,
         "deal.push", {"", one, 5, 0, -50, t930, t930 + 1, 2, 0}},
        {"pulled deals", {5, 1, enc(deal_req)}, {0x8005, 1, encBody(deals({static_cast<std::int64_t>(t931)}))}, "9",
         false, "deal.pull", {"", one, 5, 0, -50, t931, t931, 1, 0}},
        {"price statistics, always raised", {6, 1, enc(ps_req)}, {0x8006, 1, enc(fw::PsResp{})}, "", false,
         "pricestat.pull", {"", one, 6, 0, 0, kNoTime, kNoTime, 0, 0}},
        {"history of period code 20", {8, 1, enc(his_req)}, {0x8008, 1, encBody(bars({20261209000000000ULL, 20261210000000000ULL}))},
         "", false, "history.pull", {"", one, 8, 4, -2, 20261209000000000ULL, 20261210000000000ULL, 2, 0}},
        {"pushed market-monitor events", {0x400B, 1, enc(mm_req)}, {0xC00B, 1, encBody(events)}, "5", true,
         "monitor.push", {"", {0}, 11, 0, -30, kDay + 94000000, kDay + 94000000, 1, 5}},
        {"pushed short sorted page", {0x400A, 1, enc(sort_req)}, {0xC00A, 1, encBody(short_page)}, "", true,
         "sort.push", {"", {block}, 3, 0, 5, kNoTime, kNoTime, 1, 0}},
        {"quote list tagged with a block", ql_req, {0x8002, 1, enc(quote)}, "77", false, "sort.pull",
         {"", {77}, 3, 0, 0, kNoTime, kNoTime, 1, 0}},
        {"quote list", ql_req, {0x8002, 1, enc(quote)}, "", false, "quote.pull",
         {"", one, 2, 0, 0, kNoTime, kNoTime, 1, 0}},
        {"quote list without records", ql_req, {0x8002, 0, {}}, "", false, "", {}},
        {"history minutes", {12, 1, enc(hismin_req)}, {0x800C, 1, encBody(hismin)}, "3", false, "min.pull",
         {"", one, 12, 11, 3, 20261210093000000ULL, 20261210093000000ULL, 1, 3}},
        {"pushed history minutes do nothing", {0x400C, 1, enc(hismin_req)}, {0xC00C, 1, encBody(hismin)}, "", true, "", {}},
        {"kind 7 does nothing", {7, 1, u32(id)}, {0x8007, 1, u32(id)}, "", false, "", {}},
        {"real-time minutes without a request", {}, {0xC804, 1, concat(u32(id), encBody(minutes(kDay + 150000000, {570})))},
         "", true, "min.push", {"", one, 4, 11, 1, t930, t930, 1, 0}},
        {"real-time deals on the pull signal", {}, {0xC805, 1, concat(u32(id), encBody(deals({static_cast<std::int64_t>(t930)})))},
         "", false, "deal.pull", {"", one, 5, 0, 0, t930, t930, 1, 0}},
        {"real-time history of period code 22", {},
         {0xC808, 1, concat(concat(u32(id), {22}), encBody(bars({20261210000000000ULL})))}, "", true, "history.push",
         {"", one, 8, 2, 0, 20261210000000000ULL, 20261210000000000ULL, 1, 0}},
        {"real-time quotes", {}, {0xC802, 1, enc(quote)}, "", true, "quote.push", {"", one, 2, 0, 0, kNoTime, kNoTime, 1, 0}},
        // The answer to a group's request for its members' pushed quotes
        // tells the group, as a pulled answer for the group does.
        {"real-time quotes with a tag tell the group", {}, {0xC802, 1, enc(quote)}, "77", true, "sort.push",
         {"", {77}, 3, 0, 0, kNoTime, kNoTime, 1, 0}},
        {"an empty answer", {5, 1, enc(deal_req)}, {0x8005, 1, {}}, "", false, "", {}},
        {"a minute answer shorter than its count", {4, 1, enc(min_req)},
         {0x8004, 1, [] { auto b = encBody(minutes(kDay, {570})); b.pop_back(); return b; }()}, "", false, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, arrivals of the previous case would be counted in this one.
        clearRecords();
        dispatch(c.request, c.answer, c.text, c.from_push);
        const auto seen = arrivals();
        if (std::string(c.signal).empty()) {
            // The message after << is evaluated only when the check fails, so front() is never
            // called on an empty list.
            EXPECT_TRUE(seen.empty()) << seen.front().signal;
            continue;
        }
        // Has to be fatal, since front() below needs an element.
        ASSERT_EQ(seen.size(), 1u);
        const Arrival& a = seen.front();
        const Arrival& e = c.expected;
        EXPECT_EQ(a.signal, c.signal);
        EXPECT_EQ(a.ids, e.ids);
        EXPECT_EQ(a.kind, e.kind);
        EXPECT_EQ(a.period, e.period);
        EXPECT_EQ(a.rows, e.rows);
        EXPECT_EQ(a.first, e.first);
        EXPECT_EQ(a.last, e.last);
        EXPECT_EQ(a.count, e.count);
        EXPECT_EQ(a.number, e.number);
    }
    // The managers hold what was announced.
    EXPECT_EQ(CDealDataMgr::Instance().Buffer(id).ticks.count(t930 + 1), 1u);
    // The entry is looked up by the wire code 20, not by the period 4 that the signal carried.
    stHistoryEntry entry;
    ASSERT_TRUE(CHistoryDataMgr::Instance().PeekEntry({id, DATATYPE_HISTORY, 20}, entry));
    EXPECT_EQ(entry.bars.size(), 2u);
    EXPECT_EQ(CMinDataMgr::Instance().HistoryDayCount(id), 1u);
}

TEST_F(Dispatch, AMarketIsClearedOncePerTradingDay) {
    const std::uint32_t id = stock();
    // A deal buffer of market 1 shows whether the market was cleared.
    auto fill = [&] {
        // Puts one deal into the buffer. It is called again after each clear, because a later
        // check that nothing was cleared means something only if there is a buffer to lose.
        fw::DlReq req{static_cast<std::int32_t>(id), 0, -10};
        dispatch({5, 1, enc(req)}, {0x8005, 1, encBody(deals({static_cast<std::int64_t>(kDay + 93000000)}))}, "", false);
        // A fatal failure here leaves only the lambda; the test itself goes on.
        ASSERT_TRUE(CDealDataMgr::Instance().HasBuffer(id));
    };
    fill();
    status(1, 20261211090000000ULL, 0);  // first status seen: 255 -> 0
    EXPECT_EQ(marketClears(), 0);
    EXPECT_TRUE(CDealDataMgr::Instance().HasBuffer(id));
    status(1, 20261211093000000ULL, 2);  // 0 -> 2: a new trading day
    EXPECT_EQ(marketClears(), 1);
    EXPECT_FALSE(CDealDataMgr::Instance().HasBuffer(id));
    EXPECT_EQ(notices().back().value, 1);
    // The status is stored as well as used to detect the new day.
    EXPECT_EQ(CStaticDataMgr::Instance().ReadMarketStatus(1).market_status, 2);

    fill();
    // A midday pause: trading stops at 11:30 and resumes at 13:00. The change from 0 to 2 is the
    // same as at the open, but the date has been cleared already.
    status(1, 20261211113000000ULL, 0);
    status(1, 20261211130000000ULL, 2);  // the same day again
    EXPECT_EQ(marketClears(), 1);
    EXPECT_TRUE(CDealDataMgr::Instance().HasBuffer(id));

    status(1, 20261214090000000ULL, 0);  // before the next day's open: that day has begun
    EXPECT_EQ(marketClears(), 2);
    EXPECT_FALSE(CDealDataMgr::Instance().HasBuffer(id));
    fill();
    status(1, 20261214093000000ULL, 2);  // its open clears no more
    EXPECT_EQ(marketClears(), 2);
    EXPECT_TRUE(CDealDataMgr::Instance().HasBuffer(id));

    // A server restarted for the next day is heard before its open straight
    // after the day before's trading.
    status(1, 20261214143000000ULL, 2);
    // The status goes from 2 straight to 0 with a new date, with no closing status of the old day
    // in between. The change of date alone has to bring the clear.
    status(1, 20261215091500000ULL, 0);
    EXPECT_EQ(marketClears(), 3);
    EXPECT_FALSE(CDealDataMgr::Instance().HasBuffer(id));
    // As on the day before, the open that follows an early clear must not clear a second time.
    status(1, 20261215093000000ULL, 2);
    EXPECT_EQ(marketClears(), 3);

    // A market never seen that starts trading is not cleared, and a record
    // without a valid time is skipped.
    status(2, 20261214093000000ULL, 2);
    EXPECT_EQ(marketClears(), 3);
    // 255 is the status of a market not heard of yet, so reading it back shows that the record
    // changed nothing.
    status(3, kUnsetTime, 0);
    EXPECT_EQ(CStaticDataMgr::Instance().ReadMarketStatus(3).market_status, 255);
}

TEST_F(Dispatch, MarketStatusRefreshesRunOnTheBackgroundWorkerAtTheirIntervals) {
    // Atomic because the jobs count on the background worker while the test thread reads.
    std::atomic<int> custom{0}, ranking{0}, cloud{0};
    std::atomic<bool> off_dispatch_thread{true};
    // DispatchResponse is called on the test's own thread, so this id stands for the dispatching
    // thread.
    const auto dispatcher = std::this_thread::get_id();
    MarketStatusJobs jobs;
    jobs.checkCustomCommodityUpdate = [&] {
        if (std::this_thread::get_id() == dispatcher) off_dispatch_thread = false;
        ++custom;
    };
    jobs.updateIndexRanking = [&] { ++ranking; };
    jobs.updateCloud = [&] { ++cloud; };
    // Replaces the default jobs, so the refreshes only count and do not reach the real managers.
    mgr_->SetMarketStatusJobs(jobs);
    const std::int64_t start = now_;

    // Moves the clock, feeds one status answer and waits for the worker, so that the counters are
    // settled before they are checked.
    auto answer = [&](std::int64_t at) {
        now_ = at;
        status(1, 20261211090000000ULL, 0);
        mgr_->WaitForBackgroundJobs();
    };
    answer(start);
    EXPECT_EQ(custom, 1);
    EXPECT_EQ(ranking, 0);
    EXPECT_EQ(cloud, 0);
    answer(start + 11);  // the first cloud refresh falls due 10 s after start
    EXPECT_EQ(cloud, 1);
    // 289 seconds after the last cloud refresh is too soon; the answer at 612, 601 seconds after
    // it, brings the second one.
    answer(start + 300);
    EXPECT_EQ(cloud, 1);
    answer(start + 612);
    EXPECT_EQ(cloud, 2);
    EXPECT_EQ(ranking, 0);
    answer(start + 7201);
    EXPECT_EQ(ranking, 1);
    // Five answers were fed, at 0, 11, 300, 612 and 7201 seconds, and the custom commodity check
    // ran for each.
    EXPECT_EQ(custom, 5);
    // Only the custom commodity job records its thread, so this speaks for that job.
    EXPECT_TRUE(off_dispatch_thread);
}

TEST_F(Dispatch, IdleBuffersAreReleasedAtMostEvery180Seconds) {
    // Two different stocks, so that one buffer can be released while the other is kept.
    const std::uint32_t idle = stock(0), attended = stock(1);
    // The manager's clock runs well ahead of the buffers' last use.
    const std::int64_t start = now_ + 100000;
    // The clock has to be moved before the restart, so that the 180 seconds are counted from the
    // new time.
    now_ = start;
    startService();  // restarted at the new time
    for (auto id : {idle, attended}) {
        fw::DlReq req{static_cast<std::int32_t>(id), 0, -10};
        dispatch({5, 1, enc(req)}, {0x8005, 1, encBody(deals({static_cast<std::int64_t>(kDay + 93000000)}))}, "", false);
    }
    // Attending the deals of this stock, kind 5, is what keeps its buffer, although it is just as
    // idle as the other one.
    mgr_->_network_io.AddAttendData(attended, 5, 0);

    // Exactly 180 seconds is still too early; the release needs more than that, as the step to 181
    // shows.
    now_ = start + 180;  // not yet due
    mgr_->PurgeIdleBuffers();
    EXPECT_TRUE(CDealDataMgr::Instance().HasBuffer(idle));
    now_ = start + 181;
    // Kind 7 changes no data and raises nothing, so the release can only come from the check that
    // runs with the frame.
    dispatch({}, {0x8007, 0, {}}, "", false);  // any frame runs the check
    EXPECT_FALSE(CDealDataMgr::Instance().HasBuffer(idle));
    EXPECT_TRUE(CDealDataMgr::Instance().HasBuffer(attended));
    // Undoes AddAttendData with the same three arguments, so the attendance does not outlast the
    // test.
    mgr_->_network_io.AttendDataRelease(attended, 5, 0);
}

}  // namespace

// Every kind whose body does not decode is dropped with exactly one line;
// the frames after it are still applied.
TEST_F(Dispatch, AnUndecodableAnswerOfEachKindWritesOneLine) {
    // Guards lines, as the sink may be called from a thread other than the test's.
    std::mutex mutex;
    std::vector<std::string> lines;
    // Reports are limited in number, so earlier ones could otherwise suppress the lines expected
    // here.
    fgapi::resetFaultLimits();
    fgapi::setFaultSink([&](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    });
    const std::uint32_t id = stock();
    const auto cid = static_cast<std::int32_t>(id);
    fw::QsReq sort_req;
    sort_req.block_id = fw::ToWireBlockId(0xFFFC0000u + world().blocks().front().row);
    fw::HisMinReq hismin_req;
    hismin_req.cid = cid;
    // One byte is too short for a head or a record of the kinds listed, so decoding must fail for
    // each.
    const std::vector<std::uint8_t> garbage{0x01};
    struct Case {
        const char* kind;
        Frame request;
        std::uint16_t answer_type;
    };
    // The pulled kinds come with a valid request, so the body is the only thing wrong with them.
    // The last four are real-time frames and have no request at all.
    const Case cases[] = {
        {"DATA_MARKETSTATUS", {fw::kTypeMarketStatus, 1, enc(fw::MsReq{1, 0})}, 0x8001},
        {"DATA_QUOTE", {fw::kTypeQuoteList, 1, enc(fw::QlReq{cid, 0})}, 0x8002},
        {"DATA_QUOTESORT", {fw::kTypeQuoteSort, 1, enc(sort_req)}, 0x8003},
        {"DATA_MIN", {fw::kTypeMinute, 1, enc(fw::MinReq{})}, 0x8004},
        {"DATA_DEAL", {fw::kTypeDeal, 1, enc(fw::DlReq{cid, 0, -5})}, 0x8005},
        {"DATA_PRICESTAT", {fw::kTypePriceStat, 1, enc(fw::PsReq{cid, 0})}, 0x8006},
        {"DATA_HISTORY", {fw::kTypeHistory, 1, enc(fw::HisReq{cid, 1, 0, -2})}, 0x8008},
        {"DATA_FULLSORT", {fw::kTypeFullSort, 1, enc(fw::FsReq{sort_req.block_id, 0, 0, 0, 0, 8})}, 0x8009},
        {"DATA_MARKETMONITOR", {fw::kTypeMarketMonitor, 1, enc(fw::MMReq{1, 0, -30})}, 0x800B},
        {"DATA_HISMIN", {fw::kTypeHistoryMinute, 1, enc(hismin_req)}, 0x800C},
        {"DATA_MIN [REAL PUSH]", {}, 0xC804},
        {"DATA_DEAL [REAL PUSH]", {}, 0xC805},
        {"DATA_HISTORY [REAL PUSH]", {}, 0xC808},
        {"DATA_QUOTE [REAL PUSH]", {}, 0xC802},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Kinds share record decoders: each case starts with fresh limits.
        fgapi::resetFaultLimits();
        {
            // The inner block releases the lock before the dispatch below. The sink takes the same
            // mutex on a report, so holding it across that call would deadlock.
            std::lock_guard lock(mutex);
            lines.clear();
        }
        // Real pushes carry the commodity id (and a period code) first.
        std::vector<std::uint8_t> body = garbage;
        // Four bytes of id and two more. The id can be read, so the failure lies in what follows
        // it; for history the 0x01 stands where the period code is.
        if (c.answer_type & fw::kFlagRealPush) body = concat(u32(id), {0x01, 0x02});
        dispatch(c.request, {c.answer_type, 1, body}, "", false);
        std::lock_guard lock(mutex);
        // One line, whichever side noticed: the decoder that refused the
        // bytes, or the dispatch when the decoder said nothing.
        ASSERT_EQ(lines.size(), 1u);
        // rfind with position 0 only tries the start of the line, so it tests for the prefix.
        EXPECT_EQ(lines[0].rfind("dropped ", 0), 0u) << lines[0];
    }
    // The sink refers to the local list and mutex, so it is taken out before they go out of scope.
    fgapi::setFaultSink({});
    // The records were not cleared between cases, so this covers them all: no broken answer raised
    // a signal.
    EXPECT_TRUE(arrivals().empty());

    // The next good answer of a kind is applied as usual.
    const fw::DlReq good_req{cid, static_cast<std::int64_t>(kDay), -5};
    // The same kind as one of the broken answers, so a refusal must not leave that kind blocked.
    dispatch({fw::kTypeDeal, 1, enc(good_req)}, {0x8005, 1, encBody(deals({static_cast<std::int64_t>(kDay + 93100000)}))},
             "", false);
    EXPECT_EQ(arrivals().size(), 1u);
}

// An answer of a kind that needs its request but comes without one is
// dropped with a line of its own.
TEST_F(Dispatch, AnAnswerWithoutItsRequestIsReported) {
    std::vector<std::string> lines;
    std::mutex mutex;
    fgapi::resetFaultLimits();
    fgapi::setFaultSink([&](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    });
    // The body is valid and only the request is missing. Unlike the real-time type 0xC805, an
    // answer of type 0x8005 does not start with the commodity id, so it cannot be assigned to a
    // stock without its request.
    dispatch({}, {0x8005, 1, encBody(deals({static_cast<std::int64_t>(kDay + 93100000)}))}, "", false);
    // Removed before the lines are read, so nothing can add to them while they are checked without
    // the lock.
    fgapi::setFaultSink({});
    ASSERT_EQ(lines.size(), 1u);
    // The text tells this case from a body that does not decode, which is also reported with a
    // single line.
    EXPECT_NE(lines[0].find("answer without its request"), std::string::npos) << lines[0];
    EXPECT_TRUE(arrivals().empty());
}
