/*
 * Drives CMinDataMgr from both ends: answers go in through the store and On... calls, fetches come
 * out, and the recorder shows which requests the manager filed on the way. Minutes builds an
 * answer for the current day and HistoryDay one for an earlier day, both with prices that rise by
 * one a minute so that a row can be told by its value. Requests pile up in sent, so a test that
 * checks several fetches clears it before each one.
 */
#include "feedgate/managers/min_data_mgr.h"

#include <cstring>

#include <gtest/gtest.h>

#include "feedgate/api/api_constants.h"
#include "feedgate/managers/tests/mgrd_chart_fixture.h"

namespace {

using namespace mgrd;
using feedgate::wire::HisMin;
using feedgate::wire::HisMinBody;
using feedgate::wire::Min;
using feedgate::wire::MinBody;
using feedgate::wire::MinReq;

constexpr qvtime kDay = 20240105000000000ULL;
constexpr qvtime kPrevDay = 20240104000000000ULL;

// Puts hhmm above the five digits of seconds and milliseconds: 9 and 31 give 931 * 100000 =
// 93100000, which added to kDay makes 20240105093100000. Nothing is carried, so mm must stay below
// 60.
qvtime At(qvtime day, int hh, int mm) {
    return day + static_cast<qvtime>(hh * 100 + mm) * 100000ULL;
}

// count minutes from hh:mm on, prices 1000, 1001, ...
MinBody Minutes(qvtime day, int hh, int mm, int count) {
    MinBody body;
    body.head.time = static_cast<int64_t>(At(day, 15, 0));
    body.head.begin_time = static_cast<int64_t>(At(day, hh, mm));
    // The end time and the total are fixed whatever the count, which lets a test tell header
    // values from values worked out from the stored minutes.
    body.head.end_time = static_cast<int64_t>(At(day, 15, 0));
    body.head.total_count = 240;
    body.head.last_close = 990;
    body.head.high = 1100;
    body.head.low = 900;
    for (int i = 0; i < count; ++i) {
        Min m;
        // The index is the minute of the day, so it runs over full hours without a carry: 300
        // minutes from 09:30 go from 570 to 869, which is 14:29.
        m.index = static_cast<uint16_t>(hh * 60 + mm + i);
        m.price = 1000 + i;
        m.volume = 10 * i;
        body.items.push_back(m);
    }
    body.head.count = static_cast<uint16_t>(count);
    return body;
}

// Index 570 is 09:30. The two odd hex values differ in every digit, so a test can see where each
// one ends up after packing.
HisMinBody HistoryDay(qvtime day, int count) {
    HisMinBody body;
    body.head.time = static_cast<int64_t>(At(day, 15, 0));
    body.head.last_close = 800;
    for (int i = 0; i < count; ++i) {
        HisMin m;
        m.index = static_cast<uint16_t>(570 + i);
        m.price = 500 + i;
        m.red_green = 0x12;
        m.index_lead = 0x345;
        body.items.push_back(m);
    }
    body.head.count = static_cast<uint16_t>(count);
    return body;
}

class MinDataMgrTest : public ChartFixture {
protected:
    // Built with the fixture object, before SetUp installs the services, so the manager must look
    // them up when it is called and not in its constructor.
    CMinDataMgr mgr;
};

TEST_F(MinDataMgrTest, StoreKeepsHeaderAndRecordsAndAnEmptyAnswerStillReplacesTheHeader) {
    MinBody body = Minutes(kDay, 9, 30, 3);
    const int32_t average = 1234;
    // The average travels as four raw bytes in reserved; memcpy writes them without treating the
    // byte field as an integer object.
    std::memcpy(body.items[1].reserved, &average, 4);
    body.items[1].open_interest = 77;
    body.items[1].red_green = 2;
    body.items[1].index_lead = 9;
    mgr.StoreMinData(kStock, body);
    stMinDayBuffer b = mgr.DayBuffer(kStock);
    EXPECT_EQ(b.begin_time, At(kDay, 9, 30));
    EXPECT_EQ(b.total_count, 240);
    EXPECT_EQ(b.last_close, 990);
    ASSERT_EQ(b.minutes.size(), 3u);
    // Minutes are keyed by the full timestamp, the answer's day joined with the record's index,
    // here 571 for 09:31.
    const stMinute_T& m = b.minutes.at(At(kDay, 9, 31));
    EXPECT_EQ(m.time, static_cast<int64_t>(At(kDay, 9, 31)));
    EXPECT_EQ(m.price, 1001);
    EXPECT_EQ(m.average, 1234);
    EXPECT_EQ(m.open_interest, 77);
    EXPECT_EQ(m.red_green, 2u);
    EXPECT_EQ(m.index_lead, 9u);

    // An answer without records is merged, not ignored: the new last_close is taken while the
    // three minutes from before remain.
    MinBody empty = Minutes(kDay, 9, 30, 0);
    empty.head.last_close = 555;
    mgr.StoreMinData(kStock, empty);
    b = mgr.DayBuffer(kStock);
    EXPECT_EQ(b.last_close, 555);
    EXPECT_EQ(b.minutes.size(), 3u) << "minutes the answer does not mention stay";
}

// The sign of rows gives the direction: positive goes forward from the from-time, negative goes
// back and includes it.
TEST_F(MinDataMgrTest, RowsFormSelectsAroundTheFromTime) {
    mgr.StoreMinData(kStock, Minutes(kDay, 9, 30, 10));  // 09:30 .. 09:39
    struct Case {
        const char* name;
        qvtime from;
        int rows;
        int first_minute;  // minute of day of the first item, -1 for none
        size_t count;
        bool request;  // a request from the from-time for the caller's rows
    };
    // From 09:35 with -5 the rows are 09:31 to 09:35. From 09:32 with -5 only three exist, so the
    // shortage triggers a request. Adding 3000 means three seconds past 09:33: forward then starts
    // at 09:34, while backward still ends at 09:33. Zero rows give neither items nor a request.
    const Case cases[] = {
        {"exact forwards", At(kDay, 9, 33), 5, 9 * 60 + 33, 5, false},
        {"exact backwards", At(kDay, 9, 35), -5, 9 * 60 + 31, 5, false},
        {"exact backwards runs out", At(kDay, 9, 32), -5, 9 * 60 + 30, 3, true},
        {"between forwards", At(kDay, 9, 33) + 3000, 5, 9 * 60 + 34, 5, false},
        {"between backwards", At(kDay, 9, 33) + 3000, -2, 9 * 60 + 32, 2, false},
        {"before the first backwards", At(kDay, 9, 0), -5, -1, 0, true},
        {"after the last forwards", At(kDay, 10, 0), 5, -1, 0, true},
        {"zero rows", At(kDay, 9, 33), 0, -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        auto r = mgr.FetchMinchartData(kStock, Secs(c.from), c.rows, false, 7);
        ASSERT_EQ(r->items.size(), c.count);
        EXPECT_EQ(r->count, static_cast<int32_t>(c.count));
        // Items come back in ascending time for backward fetches too.
        for (size_t i = 1; i < r->items.size(); ++i) EXPECT_LT(r->items[i - 1].time, r->items[i].time);
        if (c.first_minute >= 0) {
            EXPECT_EQ(chartdata::MinuteOfDay(r->items.front().time), c.first_minute);
        }
        // These fields describe the minutes held, not the rows selected, and they override the
        // stored header, which said 15:00 and a total of 240.
        EXPECT_EQ(r->begin_time, static_cast<int64_t>(At(kDay, 9, 30)));
        EXPECT_EQ(r->end_time, static_cast<int64_t>(At(kDay, 9, 39)));
        EXPECT_EQ(r->total_count, 10);
        EXPECT_EQ(r->last_close, 990);
        if (c.request) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].form, "min");
            // The request repeats the caller's from-time and full row count; it is not cut down to
            // the rows that are missing.
            EXPECT_EQ(sent[0].start, chartdata::MinuteOfDay(c.from) << 5);
            EXPECT_EQ(sent[0].rows, c.rows);
            EXPECT_EQ(sent[0].text, "7");
            EXPECT_FALSE(sent[0].push);
        } else {
            EXPECT_TRUE(sent.empty());
        }
    }
}

// A fetch for a commodity not seen before leaves an empty buffer behind and returns unset times
// instead of failing.
TEST_F(MinDataMgrTest, LatestFetchOfANewCommodityAsksForTheWholeDay) {
    auto r = mgr.FetchMinchartData(kStock, kLatestDataTime, -100, false, 42);
    EXPECT_EQ(r->count, 0);
    EXPECT_EQ(r->time, static_cast<int64_t>(kQvtimeUnset));
    EXPECT_EQ(r->begin_time, static_cast<int64_t>(kQvtimeUnset));
    EXPECT_TRUE(mgr.HasDayBuffer(kStock));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].form, "min");
    EXPECT_EQ(sent[0].market, 1);
    // Minute 1440 is one past the day's last index, 1439, so counting 100 rows back from it starts
    // at the end of the day.
    EXPECT_EQ(sent[0].start, 1440 << 5);
    EXPECT_EQ(sent[0].rows, -100);
    EXPECT_EQ(sent[0].text, "42");
}

// The 300 minutes end at 14:29. Asking for 1440 back reaches the first one, so fetch_begin is set,
// but the day is not complete yet.
TEST_F(MinDataMgrTest, LatestFetchFromTheOpenAsksForTheRestOfTheDay) {
    mgr.StoreMinData(kStock, Minutes(kDay, 9, 30, 300));
    auto r = mgr.FetchMinchartData(kStock, kLatestDataTime, -1440, false, 0);
    ASSERT_EQ(r->count, 300);
    EXPECT_TRUE(r->fetch_begin);
    EXPECT_FALSE(r->fetch_end) << "the header's end is 15:00, the last minute is not";
    ASSERT_EQ(sent.size(), 1u);
    // The request turns round: instead of 1440 rows back, it asks for 1440 forward from the last
    // minute held, 869 << 5 = 27808.
    EXPECT_EQ(sent[0].start, chartdata::MinuteOfDay(r->items.back().time) << 5);
    EXPECT_EQ(sent[0].rows, 1440);
}

// A request goes out only for a pulled fetch, with the option on and an id other than 0 or all
// ones; market 2 then changes the builder, not the decision.
TEST_F(MinDataMgrTest, RequestsFollowMarketOptionPushAndId) {
    struct Case {
        const char* name;
        uint32_t id;
        bool push;
        bool option;
        const char* form;  // nullptr: no request
    };
    const Case cases[] = {
        {"plain", kStock, false, true, "min"},
        {"market 2 takes the push path", kPushed, false, true, "minpush"},
        {"push fetch", kStock, true, true, nullptr},
        {"option off", kStock, false, false, nullptr},
        {"id 0", 0, false, true, nullptr},
        {"id all ones", 0xFFFFFFFFu, false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        requestOption = c.option;
        mgr.FetchMinchartData(c.id, kLatestDataTime, -10, c.push, 0);
        if (c.form) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].form, c.form);
        } else {
            EXPECT_TRUE(sent.empty());
        }
    }
}

// The third argument tells whether the answer was pushed. Only the pulled one leads to a
// follow-up, sent with push set, from the last minute now held and with the caller's tag.
TEST_F(MinDataMgrTest, PulledAnswerSendsAnAttendedFollowUpAndAPushedOneNone) {
    MinReq req;
    req.cid = static_cast<int32_t>(kStock);
    mgr.OnMinData(Minutes(kDay, 9, 30, 5), req, true, "9");
    EXPECT_TRUE(sent.empty());
    mgr.OnMinData(Minutes(kDay, 9, 35, 5), req, false, "9");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].form, "min");
    EXPECT_TRUE(sent[0].push);
    // The second answer covers 09:35 to 09:39, so the follow-up starts at minute 579, the last one
    // stored.
    EXPECT_EQ(sent[0].start, (9 * 60 + 39) << 5);
    EXPECT_EQ(sent[0].rows, 1440);
    EXPECT_EQ(sent[0].text, "9");
    // Both answers land in one buffer, 5 + 5 minutes, because the request's cid is the same.
    EXPECT_EQ(mgr.DayBuffer(kStock).minutes.size(), 10u);
}

TEST_F(MinDataMgrTest, HistoryAnswerKeepsTheFoldedWord) {
    mgr.OnHisMinData(HistoryDay(kPrevDay, 3), kStock, "");
    ASSERT_EQ(mgr.HistoryDayCount(kStock), 1u);
    auto r = mgr.FetchMinchartData2(kStock, Secs(At(kPrevDay, 15, 0)), -1, false, 0, false);
    ASSERT_EQ(r->count, 3);
    // Red_green fills the low eight bits and index_lead the bits above: 0x12 | 0x34500 = 0x34512.
    // The fetched item carries the whole word in open_interest and the word without its low byte,
    // 0x345, in average.
    const uint32_t w = 0x12 | 0x345 << 8;
    EXPECT_EQ(r->items[0].average, static_cast<int32_t>(w >> 8));
    EXPECT_EQ(r->items[0].open_interest, static_cast<int32_t>(w));
    EXPECT_EQ(r->items[0].time, static_cast<int64_t>(At(kPrevDay, 9, 30)));
    // Taken from the first and last record, indexes 570 and 572, and not from the 15:00 in the
    // answer's header.
    EXPECT_EQ(r->begin_time, static_cast<int64_t>(At(kPrevDay, 9, 30)));
    EXPECT_EQ(r->end_time, static_cast<int64_t>(At(kPrevDay, 9, 32)));
    EXPECT_EQ(r->last_close, 800);
    // One day was asked for and one is held, so nothing is missing.
    EXPECT_TRUE(sent.empty());
}

// A negative day count takes the latest day first and works back; each day held lowers what is
// left to request.
TEST_F(MinDataMgrTest, DaysFormTakesTodayAndHeldDaysAndAsksForTheRest) {
    mgr.StoreMinData(kStock, Minutes(kDay, 9, 30, 4));
    auto today = mgr.FetchMinchartData2(kStock, kLatestDataTime, -1, false, 3, false);
    EXPECT_EQ(today->count, 4);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].form, "min") << "today only: the rows-form request";

    mgr.OnHisMinData(HistoryDay(kPrevDay, 2), kStock, "");
    sent.clear();
    // Three days are wanted: today gives four minutes and the 4th gives two. One day is left, so
    // the history request starts at the day before the 4th, for -1 day. The request for today's
    // minutes is still filed first.
    auto r = mgr.FetchMinchartData2(kStock, kLatestDataTime, -3, false, 3, false);
    ASSERT_EQ(r->count, 6);
    EXPECT_EQ(r->items.front().time, static_cast<int64_t>(At(kPrevDay, 9, 30)));
    EXPECT_EQ(r->items.back().time, static_cast<int64_t>(At(kDay, 9, 33)));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].form, "hismin");
    EXPECT_EQ(sent[1].start, 20240103);
    EXPECT_EQ(sent[1].rows, -1);
    EXPECT_EQ(sent[1].text, "3");
    EXPECT_FALSE(sent[1].match);
}

// Only the 3rd is held, so a fetch from the 4th shows what match changes.
TEST_F(MinDataMgrTest, DaysFormHistoryOnlyCases) {
    mgr.OnHisMinData(HistoryDay(20240103000000000ULL, 2), kStock, "");
    struct Case {
        const char* name;
        qvtime from;
        int days;
        bool match;
        int count;
        int64_t request_date;  // 0: none
        int request_days;
    };
    // Without match the 3rd stands in for the 4th and fills one of two days, leaving -1 from the
    // 2nd. With match the missing 4th stops the search, so the request keeps the full -2 from the
    // 4th itself.
    const Case cases[] = {
        {"days 0: nothing", At(kDay, 10, 0), 0, false, 0, 0, 0},
        {"not held, no match: the held earlier day", At(kPrevDay, 10, 0), -2, false, 2, 20240102, -1},
        {"not held, match: nothing taken", At(kPrevDay, 10, 0), -2, true, 0, 20240104, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        auto r = mgr.FetchMinchartData2(kStock, Secs(c.from), c.days, false, 0, c.match);
        EXPECT_EQ(r->count, c.count);
        if (c.request_date == 0) {
            EXPECT_TRUE(sent.empty());
        } else {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].form, "hismin");
            EXPECT_EQ(sent[0].start, c.request_date);
            EXPECT_EQ(sent[0].rows, c.request_days);
            EXPECT_EQ(sent[0].match, c.match);
        }
    }
}

TEST_F(MinDataMgrTest, NightSessionMinuteBelongsToTheNextTradingDay) {
    // The first minute is 21:00 of the 4th: the trading day is the 5th, so the
    // earlier days start from the 4th.
    MinBody body = Minutes(kPrevDay, 21, 0, 3);
    mgr.StoreMinData(kFuture, body);
    // Two days back means the current trading day plus one earlier. Reading the 4th as the trading
    // day would make the history request start at the 3rd.
    mgr.FetchMinchartData2(kFuture, kLatestDataTime, -2, false, 0, false);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].form, "hismin");
    EXPECT_EQ(sent[1].start, 20240104);
    EXPECT_EQ(sent[1].rows, -1);
}

// A day buffer and its history go together, whether dropped by market or for being idle.
TEST_F(MinDataMgrTest, ReleaseAndClearDropBuffersWithTheirHistory) {
    for (uint32_t id : {kStock, kFuture, kUnknown}) {
        mgr.StoreMinData(id, Minutes(kDay, 9, 30, 2));
        mgr.OnHisMinData(HistoryDay(kPrevDay, 2), id, "");
    }
    mgr.ClearMarket(1);
    EXPECT_FALSE(mgr.HasDayBuffer(kStock));
    EXPECT_EQ(mgr.HistoryDayCount(kStock), 0u);
    EXPECT_TRUE(mgr.HasDayBuffer(kFuture));
    EXPECT_TRUE(mgr.HasDayBuffer(kUnknown)) << "an unknown commodity has no market to clear";

    // The kind and period must be exactly those the manager passes to checkAttend, or the buffer
    // counts as unattended.
    attended.insert({kFuture, 4, 11});
    // With a time just past the fixture's clock the unattended kUnknown goes, while the attended
    // kFuture keeps both its minutes and its history.
    mgr.ReleaseIdle(now + 1);
    EXPECT_TRUE(mgr.HasDayBuffer(kFuture)) << "an attended buffer is never released";
    EXPECT_EQ(mgr.HistoryDayCount(kFuture), 1u);
    EXPECT_FALSE(mgr.HasDayBuffer(kUnknown));
    EXPECT_EQ(mgr.HistoryDayCount(kUnknown), 0u);
    mgr.ReleaseIdle(now);
    EXPECT_TRUE(mgr.HasDayBuffer(kFuture));
}

// Two quotes in one minute make one record: the price is the latest, 1020, while volume and amount
// add up, 300 + 300 and 5000 + 5000.
TEST_F(MinDataMgrTest, AddQuoteFoldsIntoTheMinute) {
    auto commodity = chartDataServices().fetchCommodity(kStock);
    stQuoteExt q;
    q.quote.cid = kStock;
    // The time is 09:20:01.500, ahead of the first interval of exchange 1, so the manager moves it
    // to the opening minute.
    q.quote.time = At(kDay, 9, 20) + 1500;  // before the open: counted at 09:30
    q.quote.last = 1010;
    q.quote.last_close = 1000;
    q.quote.last_volume = 300;
    q.amount_delta = 5000;
    mgr.AddQuote(commodity, q);
    q.quote.last = 1020;
    mgr.AddQuote(commodity, q);
    stMinDayBuffer b = mgr.DayBuffer(kStock);
    ASSERT_EQ(b.minutes.size(), 1u);
    const stMinute_T& m = b.minutes.begin()->second;
    EXPECT_EQ(b.minutes.begin()->first, At(kDay, 9, 30));
    EXPECT_EQ(m.price, 1020);
    EXPECT_EQ(std::int64_t{m.volume}, 600);  // copies: the packed fields may be misaligned
    EXPECT_EQ(std::int64_t{m.amount}, 10000);
    EXPECT_EQ(b.last_close, 1000);
}

}  // namespace
