// The minute data of a time-share graph over a recording stand-in of the
// data API: trading minutes of a day (night sessions included), loading and
// merging, days held and shown, the symmetric value range, series keys, the
// x conversions, the posted messages and the overlay's alignment.
#include "time_chart_data.h"

#include <array>
#include <climits>
#include <vector>

#include <gtest/gtest.h>

#include "chart_values.h"
#include "minute_fixture.h"
#include "modal_add_time_data.h"
#include "testkit/support/ui_home.h"
#include "timeshare_messages.h"
#include "ui/message.h"
#include "ui/window.h"

namespace {

using tstest::at;
using tstest::day;
using tstest::minute;

// Intervals are hhmm pairs with the close left out: 930 to 1130 gives the 120 minutes 9:30 to
// 11:29, so this day has 240 slots and its last one is 14:59, not 15:00.
const std::vector<std::pair<int, int>> kStockDay = {{930, 1130}, {1300, 1500}};
// An interval whose close is smaller than its open runs past midnight: 2100 to 230 is 180 + 150 =
// 330 minutes. With 75, 60 and 90 for the day sessions that makes 555 slots, a number the tests
// below rely on.
const std::vector<std::pair<int, int>> kNightDay = {{2100, 230}, {900, 1015}, {1030, 1130}, {1330, 1500}};

// The minutes of one night-trading day: the evening of `eve`, past midnight
// into `next`, and the day sessions of `next`.
std::vector<stMinute_T> nightDay(std::int64_t eve, std::int64_t next, int price) {
    // The evening stops at 2400 because each call of day() stamps its minutes with a single
    // calendar date; the minutes after midnight need the date `next`.
    auto out = day(eve, {{2100, 2400}}, price);
    // The parts are appended in time order, night remainder before day sessions, so the result
    // ascends and fills all 555 slots: 180 + 150 + 225.
    for (auto part : {day(next, {{0, 230}}, price), day(next, {{900, 1015}, {1030, 1130}, {1330, 1500}}, price)})
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

class MinuteData : public ::testing::Test {
protected:
    // Goods 1 and 3 share exchange and kind and differ only in id and name, so the 5% range
    // expected of goods 3 must come from its name. Goods 65541 is 0x10005, an id that doesn't fit
    // in 16 bits, for the message test.
    void SetUp() override {
        api.exchange(1, kStockDay);
        api.exchange(2, kNightDay);
        api.commodity(1, 1, 1, u"Bank");
        api.commodity(2, 2, 10, u"Copper");
        api.commodity(3, 1, 1, u"*ST Paper");
        api.commodity(65541, 1, 1, u"Far");
    }
    // The signal is connected before change_Stock and clear_Data, so codes they emit are recorded
    // as well; tests therefore look at codes.back() after a fetch, not at the number of codes. No
    // data is loaded here: a test still has to call fetch_Data.
    std::unique_ptr<CTimeChartData> make(std::uint32_t id, plat::Window* host = nullptr) {
        auto d = std::make_unique<CTimeChartData>(host);
        d->connect_DataSignal([this](int code) { codes.push_back(code); });
        d->change_Stock(id);
        d->clear_Data();
        return d;
    }
    tstest::MinuteApi api;
    // Shared by every data object that make() builds in one test, so with two of them the codes
    // are mixed in order of arrival.
    std::vector<int> codes;
};

TEST_F(MinuteData, MinuteSlotsOfADayFollowTheOpenIntervals) {
    struct Case {
        std::uint32_t id;
        int count;
        int first, last;
        int before_lunch;       // slot of the last minute of the first interval
        int first_after_night;  // first slot with the after-midnight flag, -1 none
    };
    // Goods 2 traced: 21:00 to 23:59 fill slots 0 to 179, midnight is slot 180, 2:29 is slot 180 +
    // 149 = 329, and 14:59 is slot 554.
    const Case cases[] = {{1, 240, 930, 1459, 1129, -1}, {2, 555, 2100, 1459, 229, 180}};
    for (const auto& c : cases) {
        auto d = make(c.id);
        const auto& slots = d->minute_Slots();
        ASSERT_EQ(static_cast<int>(slots.size()), c.count) << c.id;
        EXPECT_EQ(d->minutes_PerDay(), c.count);
        EXPECT_EQ(slots.front().hhmm, c.first);
        EXPECT_EQ(slots.back().hhmm, c.last);
        // Stays -1 when no slot carries the flag, which is what the day without a night session
        // expects.
        int flagged = -1;
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (slots[i].after_midnight) {
                flagged = static_cast<int>(i);
                break;
            }
        EXPECT_EQ(flagged, c.first_after_night) << c.id;
        if (c.id == 1) {
            EXPECT_EQ(slots[119].hhmm, c.before_lunch);
        } else {
            EXPECT_EQ(slots[179].hhmm, 2359);
            EXPECT_EQ(slots[180].hhmm, 0);
            EXPECT_EQ(slots[329].hhmm, c.before_lunch);
            EXPECT_TRUE(slots.back().after_midnight);  // the flag holds for the rest of the day
        }
    }
}

TEST_F(MinuteData, ElapsedMinutesCountFromTheDaysFirstOpen) {
    struct Case {
        std::uint32_t id;
        int hhmm;
        int minutes;
    };
    // A closing time counts its whole interval, so 1130 gives 120. A time in the lunch break gives
    // the full day, 240 at 1200, not the 120 elapsed so far. At night 100 is 180 + 60 = 240, and
    // 1000 is 330 + 60 = 390 because the hours between 2:30 and 9:00 don't count.
    const Case cases[] = {
        {1, 930, 0},   {1, 1000, 30},  {1, 1130, 120}, {1, 1200, 240}, {1, 1330, 150},  {1, 1500, 240},
        {2, 2200, 60}, {2, 100, 240},  {2, 230, 330},  {2, 1000, 390}, {2, 1500, 555},
    };
    auto stock = make(1);
    auto night = make(2);
    for (int round = 0; round < 2; ++round)  // the second round answers from the cache
        for (const auto& c : cases)
            EXPECT_EQ((c.id == 1 ? stock : night)->get_ElapsedMinutes(c.hhmm), c.minutes) << c.id << " " << c.hhmm;
}

TEST_F(MinuteData, FirstLoadHoldsTheDayAndAPushedMinuteReplacesTheRepeatedOne) {
    auto minutes = day(20261214, kStockDay, 1000);
    minutes.resize(30);  // 09:30 .. 09:59
    api.answer(1, minutes, 990);
    auto d = make(1);
    ASSERT_TRUE(d->fetch_Data(false, 0));
    ASSERT_EQ(api.calls.size(), 1u);
    // A load of whole days passes the day count as a negative number, while the fetch after a push
    // below passes its positive count unchanged.
    EXPECT_EQ(api.calls[0].days, -1);
    EXPECT_EQ(api.calls[0].time, kLatestDaysTime);
    EXPECT_FALSE(api.calls[0].single_day);
    EXPECT_EQ(d->get_PrevClose(), 990);
    EXPECT_EQ(d->chart_Records().size(), 30u);
    EXPECT_EQ(d->day_RangeCount(), 1u);
    EXPECT_EQ(d->get_FirstIndex(), 0);
    EXPECT_EQ(d->get_LastIndex(), 29);
    EXPECT_EQ(codes.back(), TIMEDATA_MERGED);

    // The 09:59 minute again with its final price, then 10:00.
    api.answer(1, {minute(at(20261214, 959), 1100), minute(at(20261214, 1000), 1101)}, 990);
    ASSERT_TRUE(d->fetch_Data(true, 1));
    EXPECT_EQ(api.calls[1].days, 1);
    EXPECT_TRUE(api.calls[1].request);
    // The request starts at the last held minute, not the one after it: 9:59 was still changing
    // when it was first loaded, and asking from 10:00 would leave its old price in place.
    EXPECT_EQ(api.calls[1].time, qvtime_to_time_t(at(20261214, 959)));
    const auto held = d->held_Answer();
    // 30 held + 2 answered - 1 repeated minute = 31. The count field has to be kept in step with
    // the size of items.
    ASSERT_EQ(held->items.size(), 31u);
    EXPECT_EQ(held->count, 31);
    EXPECT_EQ(held->items[29].price, 1100);
    EXPECT_EQ(d->chart_Records().size(), 31u);
    // The held answer keeps prices as integers in the smallest unit, 1100, and the chart records
    // hold them divided by 100. A merge must update both.
    EXPECT_DOUBLE_EQ(d->chart_Records()[29].price, 11.00);
    EXPECT_EQ(d->chart_Records()[30].hhmm, 1000);
    EXPECT_EQ(d->get_LastIndex(), 30);
    EXPECT_EQ(d->day_RangeCount(), 1u);
}

TEST_F(MinuteData, NightMinutesOnBothSidesOfMidnightBelongToOneDay) {
    // December 11 appears in both days: its hours up to 14:59 close the first, and its evening
    // opens the second. Splitting by calendar date would give three ranges instead of two.
    auto minutes = nightDay(20261210, 20261211, 5000);
    const auto second = nightDay(20261211, 20261212, 6000);
    minutes.insert(minutes.end(), second.begin(), second.end());
    api.answer(2, minutes, 5000);
    auto d = make(2);
    d->set_RequestedDays(2);
    ASSERT_TRUE(d->fetch_Data(false, 0));
    ASSERT_EQ(d->day_RangeCount(), 2u);
    EXPECT_EQ(d->day_Ranges()[0].first, at(20261210, 2100));
    EXPECT_EQ(d->day_Ranges()[0].last, at(20261211, 1459));
    EXPECT_EQ(d->day_Ranges()[1].first, at(20261211, 2100));
    EXPECT_EQ(d->day_Of(at(20261210, 2359)), d->day_Of(at(20261211, 1)));
    EXPECT_EQ(d->get_ShowDays(), 2);

    struct Case {
        int x;
        std::int64_t time;
    };
    // An index is the day's position times 555 plus the slot, so 555 + 181 is one minute past
    // midnight in the second day. Valid indexes run from 0 to 1109; -1 and 1110 lie just outside
    // at either end.
    const Case cases[] = {
        {0, at(20261210, 2100)},        {179, at(20261210, 2359)}, {180, at(20261211, 0)},
        {554, at(20261211, 1459)},      {555, at(20261211, 2100)}, {555 + 181, at(20261212, 1)},
        {-1, kInvalidMinuteTime},       {2 * 555, kInvalidMinuteTime},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(d->get_TimeOfIndex(c.x), c.time) << c.x;
        // The invalid marker is not a minute, so only real times are converted back.
        if (c.time != kInvalidMinuteTime) {
            EXPECT_EQ(d->get_IndexOfTime(c.time), c.x) << c.x;
        }
    }
    EXPECT_EQ(d->get_IndexOfTime(at(20261209, 1000)), -1);
    EXPECT_EQ(d->get_IndexOfTime(at(20261211, 1200)), -1);  // lunch: no minute slot

    // The day numbers of the chart records split at 21:00, not at midnight.
    const auto& records = d->chart_Records();
    EXPECT_EQ(records[179].day, 0);
    EXPECT_EQ(records[180].day, 0);
    EXPECT_EQ(records[555].day, 1);
}

TEST_F(MinuteData, HeldDaysServeAShorterRequestAndALongerOneReloads) {
    std::vector<stMinute_T> minutes;
    for (std::int64_t date : {20261208, 20261209, 20261210, 20261211, 20261214}) {
        const auto m = day(date, kStockDay, 1000);
        minutes.insert(minutes.end(), m.begin(), m.end());
    }
    api.answer(1, minutes, 1000);
    auto d = make(1);
    d->set_RequestedDays(5);
    ASSERT_TRUE(d->fetch_Data(false, 0));
    ASSERT_EQ(d->day_RangeCount(), 5u);

    // Fewer days than held need no new request: the call count stays at 1 and only the shown
    // window moves. It keeps the newest days, so the first index becomes (5 - 3) * 240 = 480 while
    // the older two days stay held.
    d->set_RequestedDays(3);
    ASSERT_TRUE(d->fetch_Data(false, 0));
    EXPECT_EQ(api.calls.size(), 1u);
    EXPECT_EQ(codes.back(), TIMEDATA_UNCHANGED);
    EXPECT_EQ(d->get_ShowDays(), 3);
    EXPECT_EQ(d->get_FirstIndex(), 2 * 240);
    std::vector<st_DayRange> shown;
    d->get_ShowDayRanges(shown);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].first, at(20261210, 930));
    auto show = d->get_ShowMinData();
    EXPECT_EQ(show->count, 3 * 240);
    EXPECT_EQ(show->items.front().time, at(20261210, 930));

    // Going back to five days again costs no request, which shows that the shorter view dropped
    // nothing.
    d->set_RequestedDays(5);
    EXPECT_TRUE(d->fetch_Data(false, 0));
    EXPECT_EQ(api.calls.size(), 1u);

    d->set_RequestedDays(6);
    EXPECT_FALSE(d->fetch_Data(false, 0));  // nothing more to answer
    ASSERT_EQ(api.calls.size(), 2u);
    // The reload asks for all six days, not just the one that is missing.
    EXPECT_EQ(api.calls[1].days, -6);
    EXPECT_TRUE(d->chart_Records().empty());
    EXPECT_EQ(codes.back(), TIMEDATA_UNCHANGED);
    // The fallback range ends at the closing time 1500, whereas a range built from loaded minutes
    // ends at the last minute held, such as 14:59.
    EXPECT_EQ(d->day_RangeCount(), 1u);  // today's range from the open intervals
    EXPECT_EQ(d->day_Ranges()[0].first, at(20261214, 930));
    EXPECT_EQ(d->day_Ranges()[0].last, at(20261214, 1500));
}

TEST_F(MinuteData, ValueRangeIsSymmetricAroundThePreviousClose) {
    struct Case {
        std::uint32_t id;
        std::vector<int> prices;  // empty: no minute yet
        double high, low;
        float percent;
    };
    // The larger distance from the close of 1000 sets both sides. Prices 990 to 1050 lie 10 below
    // and 50 above, so the range is 10.50 to 9.50 and the percentage 50 / 1000 = 5%. In the first
    // case the distance is only 2, and it is widened to 6 units, giving 10.06 and 9.94.
    const Case cases[] = {
        {1, {1000, 1001, 1002}, 10.06, 9.94, 0.006f},  // narrower than 6 units
        {1, {990, 1050, 1020}, 10.50, 9.50, 0.05f},    // the low mirrors the high
        {1, {960, 1010, 1000}, 10.40, 9.60, 0.04f},    // the high mirrors the low
        {1, {}, 11.00, 9.00, 0.10f},                   // no prices: 10%
        {3, {}, 10.50, 9.50, 0.05f},                   // special treatment: 5%
    };
    for (const auto& c : cases) {
        std::vector<stMinute_T> minutes;
        // Adding i to 930 gives valid hhmm values only while i stays below 30; longer price lists
        // would need real minute arithmetic.
        for (std::size_t i = 0; i < c.prices.size(); ++i)
            minutes.push_back(minute(at(20261214, 930 + static_cast<int>(i)), c.prices[i]));
        api.answer(c.id, minutes, 1000);
        auto d = make(c.id);
        ASSERT_TRUE(d->fetch_Data(false, 0));
        double high = 0, low = 0;
        d->get_PriceRange(high, low);
        EXPECT_NEAR(high, c.high, 1e-5) << c.prices.size();
        EXPECT_NEAR(low, c.low, 1e-5);
        float ph = 0, pl = 0;
        d->get_PercentRange(ph, pl);
        EXPECT_NEAR(ph, c.percent, 1e-4);
        EXPECT_NEAR(pl, -c.percent, 1e-4);
    }
    // No previous close: the outputs stay as they were.
    auto d = make(1);
    double high = 7, low = 7;
    // Nothing was fetched for this object, so there is no previous close. The 7 in high is
    // replaced by kEmptyDouble, and a caller has to check for that marker before scaling with the
    // value.
    d->get_PriceRange(high, low);
    EXPECT_EQ(high, kEmptyDouble);
    float ph = 0, pl = 0;
    d->get_PercentRange(ph, pl);
    EXPECT_EQ(ph, kEmptyFloat);
}

TEST_F(MinuteData, SeriesKeysAndTheAverageLine) {
    // Two minutes without volume, then trades.
    std::vector<stMinute_T> minutes = {minute(at(20261214, 930), 1000, 0, 0), minute(at(20261214, 931), 1010, 0, 0),
                                       minute(at(20261214, 932), 1020, 100, 1020),
                                       minute(at(20261214, 933), 1040, 100, 1040)};
    api.answer(1, minutes, 1000);
    auto d = make(1);
    ASSERT_TRUE(d->fetch_Data(false, 0));
    const auto& records = d->chart_Records();
    EXPECT_DOUBLE_EQ(records[0].average, 10.00);  // no volume yet: the price
    EXPECT_DOUBLE_EQ(records[1].average, 10.10);
    // The average is running amount over running volume: 1020 / 100 = 10.20 here, then (1020 +
    // 1040) / 200 = 10.30 in the next minute, whose own trades alone would give 10.40.
    EXPECT_DOUBLE_EQ(records[2].average, 10.20);
    EXPECT_DOUBLE_EQ(records[3].average, 10.30);

    struct Case {
        int index;
        const wchar_t* key;
        std::int64_t value;
    };
    // Values come back in integer price units, so JunJia at index 2 is 1020 for the average 10.20,
    // and ZhangDie is 1040 - 1000 = 40. An index before the first or past the last record and an
    // unknown key all give kEmptyInt64 rather than 0, which is a legal value, as DatePos shows.
    const Case cases[] = {
        {3, L"ShouPanJia", 1040},     {3, L"ZhangDie", 40},        {3, L"ZuoShouPanJia", 1000},
        {3, L"ChengJiaoJinE", 1040}, {3, L"ChengJiaoLiang", 100}, {3, L"DatePos", 0},
        {0, L"ShiJian", qvtime_to_time_t(at(20261214, 930))},      {2, L"JunJia", 1020},
        {4, L"ShouPanJia", kEmptyInt64}, {-1, L"ShouPanJia", kEmptyInt64}, {3, L"Nothing", kEmptyInt64},
    };
    for (const auto& c : cases) EXPECT_EQ(d->get_Int64Value(c.index, c.key), c.value) << c.index;

    // Futures (kind 10): amount over volume unit times volume; change ratio
    // without a previous close is empty, not a division by zero.
    api.answer(2, {minute(at(20261214, 2100), 5000, 0, 0), minute(at(20261214, 2101), 5010, 10, 501)}, 0);
    auto f = make(2);
    ASSERT_TRUE(f->fetch_Data(false, 0));
    EXPECT_DOUBLE_EQ(f->chart_Records()[0].average, 50.00);
    EXPECT_DOUBLE_EQ(f->chart_Records()[1].average, 50.10);
    f->set_PrevClose(0);
    EXPECT_EQ(f->get_Int64Value(1, L"ZhangDieFu"), kEmptyInt64);
}

TEST_F(MinuteData, ChangeStockKeepsRecordsAndAttendsTheNewGoods) {
    api.answer(1, day(20261214, {{930, 1000}}, 1000), 990);
    auto d = make(1);
    ASSERT_TRUE(d->fetch_Data(false, 0));
    // A copy, so the calls made from here on can be told from those of make() and the load.
    const auto attends = api.attends;
    d->change_Stock(1);
    EXPECT_EQ(api.attends, attends);
    // A positive entry starts attending a goods and a negative one ends it. The old goods is
    // released before the new one is attended, and selecting the same goods again does neither.
    d->change_Stock(3);
    ASSERT_EQ(api.attends.size(), attends.size() + 2);
    EXPECT_EQ(api.attends[attends.size()], -1);
    EXPECT_EQ(api.attends[attends.size() + 1], 3);
    EXPECT_EQ(d->chart_Records().size(), 30u);
    // The old records stay, but the previous close belongs to the old goods and is emptied at
    // once.
    EXPECT_EQ(d->get_PrevClose(), kEmptyInt64);
    // Destroying the data releases the goods it still attends; otherwise the subscription would
    // outlive its owner.
    d.reset();
    EXPECT_EQ(api.attends.back(), -3);
}

// The host of the data: records the messages, and a sentinel proves that
// nothing was posted before it.
struct MessageHost : plat::Window {
    static constexpr std::uint32_t kSentinel = 45999;
    std::vector<std::array<std::int64_t, 3>> got;
    plat::LResult handleMessage(plat::Message& m) override {
        // Other window messages are left out of the record, so the tests can compare exact counts;
        // everything still goes on to the base class.
        if (m.id == UM_TIMEDATACOMING || m.id == UM_TIMECLEARCOMING || m.id == kSentinel)
            got.push_back({m.id, static_cast<std::int64_t>(m.wparam), static_cast<std::int64_t>(m.lparam)});
        return plat::Window::handleMessage(m);
    }
    // Everything posted before now, up to the sentinel.
    std::vector<std::array<std::int64_t, 3>> drain() {
        got.clear();
        // Arrivals are posted, not sent, so they reach handleMessage only while messages are
        // pumped. The sentinel is queued behind them, and once it turns up the earlier ones have
        // been handled.
        plat::post(handle(), kSentinel);
        testkit::pumpUntil([&] { return !got.empty() && got.back()[0] == kSentinel; });
        auto out = got;
        out.pop_back();
        return out;
    }
    // The window is destroyed while this class is still whole; once this destructor has finished,
    // virtual calls no longer reach its handleMessage and `got` is gone.
    ~MessageHost() override { destroy(); }
};

TEST_F(MinuteData, ArrivalsArePostedToTheHostWithTheLowIdBits) {
    testkit::uiApp();
    MessageHost host;
    ASSERT_TRUE(host.create(nullptr, plat::Rect::fromSize(0, 0, 10, 10), plat::ws::Frameless));
    // Declared after the host, so it is destroyed first and its host pointer stays valid for its
    // whole life.
    auto d = make(65541, &host);
    const std::vector<std::uint32_t> ids = {65541};
    // The low word carries 65541 & 0xFFFF = 5 and the high word 11. Goods 5 and 65541 would look
    // alike in it, so a match is only on the low 16 bits.
    const auto lparam = (11 << 16) | (65541 & 0xFFFF);
    api.pull(ids, DATATYPE_MINUTE, PERIOD_TIMESHARE, 1, 0, 0, 1, 0);
    api.push(ids, DATATYPE_MINUTE, PERIOD_TIMESHARE, 0, 0, 0, 1, 0);
    api.pull({7}, DATATYPE_MINUTE, PERIOD_TIMESHARE, 1, 0, 0, 1, 0);    // another goods
    api.pull(ids, DATATYPE_MINUTE, PERIOD_DAY, 1, 0, 0, 1, 0);          // another period
    auto got = host.drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (std::array<std::int64_t, 3>{UM_TIMEDATACOMING, 0x10000, lparam}));
    EXPECT_EQ(got[1], (std::array<std::int64_t, 3>{UM_TIMEDATACOMING, 0, lparam}));
    EXPECT_TRUE(is_MinuteMessageFor(lparam, 65541));
    EXPECT_FALSE(is_MinuteMessageFor(lparam, 65542));

    // A historical day does not follow pushes; pulls still arrive.
    d->set_StartTime(1797000000);
    api.push(ids, DATATYPE_MINUTE, PERIOD_TIMESHARE, 0, 0, 0, 1, 0);
    api.pull(ids, DATATYPE_MINUTE, PERIOD_TIMESHARE, 0, 0, 0, 1, 0);
    api.notice(static_cast<eEventNoticeType_T>(0), 3, nullptr, "", 0);
    got = host.drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0][0], UM_TIMEDATACOMING);
    EXPECT_EQ(got[1], (std::array<std::int64_t, 3>{UM_TIMECLEARCOMING, 1, 0}));
}

TEST_F(MinuteData, OverlayAlignsToTheMainMinutesOnTheMainTradingHours) {
    api.answer(1, day(20261214, {{930, 940}}, 1000), 1000);
    // The overlay misses 09:32 and 09:33 and ends at 09:37; its own exchange
    // trades at night, yet it follows the main goods' hours.
    std::vector<stMinute_T> own;
    // Each price is 5000 plus its hhmm, so an aligned price tells which own minute it was taken
    // from.
    for (int t : {929, 930, 931, 934, 935, 936, 937}) own.push_back(minute(at(20261214, t), 5000 + t));
    api.answer(2, own, 5000);
    auto main = make(1);
    ASSERT_TRUE(main->fetch_Data(false, 0));
    // The overlay reads the main data through this pointer; `main` is declared earlier and so
    // outlives it.
    CModalAdd_TimeData overlay(nullptr, main.get());
    std::vector<int> overlay_codes;
    overlay.connect_DataSignal([&](int code) { overlay_codes.push_back(code); });
    overlay.change_Stock(2);
    overlay.clear_Data();
    ASSERT_TRUE(overlay.fetch_Data(false, 0));
    const auto aligned = overlay.get_ShowMinData();
    ASSERT_EQ(aligned->items.size(), 10u);
    // 9:29 lies before the first main minute and is dropped. The gap at 9:32 and 9:33 takes the
    // next own minute, 5934, and the tail after 9:37 repeats the last one, 5937.
    const int expected[] = {5930, 5931, 5934, 5934, 5934, 5935, 5936, 5937, 5937, 5937};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(aligned->items[i].time, at(20261214, 930 + i)) << i;  // fillers keep the main minute's time
        EXPECT_EQ(aligned->items[i].price, expected[i]) << i;
    }
    EXPECT_EQ(overlay.get_OpenIntervals().size(), 2u);
    // On its own night exchange 1000 would be 390 minutes; on the main goods' hours it is 30.
    EXPECT_EQ(overlay.get_ElapsedMinutes(1000), 30);
    EXPECT_EQ(overlay.get_FirstIndex(), 0);
    EXPECT_EQ(overlay.get_LastIndex(), 9);
    // The change is taken from the overlay's own previous close: 5934 - 5000 = 934.
    EXPECT_EQ(overlay.get_Int64Value(3, L"ZhangDie"), 934);
    EXPECT_EQ(overlay.get_Int64Value(3, L"DatePos"), 0);
    EXPECT_EQ(overlay.get_Int64Value(10, L"ShouPanJia"), kEmptyInt64);
    EXPECT_FALSE(overlay.is_LeadLineShown());

    // A pushed main minute realigns the overlay.
    api.answer(1, {minute(at(20261214, 940), 1010)}, 1000);
    // Only the main data fetches here. The overlay grows from 10 to 11 minutes and signals code 0
    // without a fetch of its own, so its listeners learn of the new alignment.
    ASSERT_TRUE(main->fetch_Data(true, 1));
    EXPECT_EQ(overlay.get_ShowMinData()->items.size(), 11u);
    EXPECT_EQ(overlay.get_LastIndex(), 10);
    EXPECT_EQ(overlay_codes.back(), 0);
}

}  // namespace
