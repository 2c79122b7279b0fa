/*
 * Checks how the history manager buffers chart bars, answers fetches from them and chooses the
 * follow-up request. An answer goes in through StoreResponse or AddDataToBuffer, a fetch selects
 * bars from the entry of that commodity and period, and requests are recorded in sent_ by the
 * fixture. Dividend adjustment is applied to the result for some periods, while others arrive
 * adjusted from the server and have a buffer period of their own. Tests that read the database
 * must create the table and insert rows before the fetch that loads them.
 */
#include "feedgate/managers/history_data_mgr.h"

#include <gtest/gtest.h>

#include "datahelpers/qvtime.h"
#include "history_fixture.h"

namespace historytest {
namespace {

TEST(HistoryBufferPeriod, WeekToYearWithModeMoveToAdjustedPeriods) {
  // For periods 2 to 5, mode 1 adds 16 and modes 2 and 3 add 20, so 2 becomes 18 or 22 and 5
  // becomes 21 or 25. Periods 1, 6 and 10 stay as they are, as does mode 0. The second function
  // must lead back to the plain period from each result.
  struct Row {
    std::int32_t period, mode, buffer;
  } rows[] = {{1, 1, 1}, {1, 2, 1}, {2, 0, 2}, {2, 1, 18}, {5, 1, 21}, {2, 2, 22}, {5, 2, 25},
              {3, 3, 23}, {6, 1, 6},  {10, 2, 10}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.period * 100 + r.mode);
    EXPECT_EQ(HistoryBufferPeriod(r.period, r.mode), r.buffer);
    EXPECT_EQ(HistoryPlainPeriod(r.buffer), r.period);
  }
}

class HistoryFetchTest : public HistoryTest {
 protected:
  // Day bars on days 0, 2, 4, ..., 2 * (count - 1), price 1000 + index.
  void storeEvenDays(int count) {
    // The count must be at least 1, since the bounds below come from the first and last bar.
    std::vector<stHistory_T> bars;
    for (int i = 0; i < count; ++i) bars.push_back(bar(day(2 * i), 1000 + i));
    // The bounds equal the outermost bars, so the entry counts as complete at both ends.
    mgr_->StoreResponse(answer(bars, bars.front().time, bars.back().time, count), kStock, PERIOD_DAY);
  }
  std::shared_ptr<stKchartFetchData> fetch(std::int64_t start, std::int32_t rows, std::int32_t mode = 0,
                                           eTimePeriod_T period = PERIOD_DAY, bool push = false,
                                           std::uint32_t id = kStock) {
    stDividedInfo_T divided;
    divided.mode = mode;
    return mgr_->FetchKchartData(id, period, divided, start, rows, push);
  }
};

TEST_F(HistoryFetchTest, SelectsBarsAroundTheStart) {
  storeEvenDays(150);
  // Bar i lies on day 2 * i with price 1000 + i. Day 240 is bar 120, and 100 back including it
  // starts at bar 21, price 1021. Day 21 falls in a gap: backwards the selection begins at bar 10
  // and reaches down to 1008, forwards it begins at bar 11. A start outside the bars gives nothing
  // when the direction leads away from them.
  struct Case {
    const char* name;
    std::int64_t start;
    std::int32_t rows;
    int first_price;  // price of the first selected bar, -1 for none
    int count;
  } cases[] = {
      {"exact back 100", dayTimeT(2 * 120), -100, 1021, 100},
      {"exact forward 3", dayTimeT(2 * 10), 3, 1010, 3},
      {"between back 3", dayTimeT(2 * 10 + 1), -3, 1008, 3},
      {"between forward 3", dayTimeT(2 * 10 + 1), 3, 1011, 3},
      {"back from before oldest", dayTimeT(-5), -3, -1, 0},
      {"forward from after newest", dayTimeT(2 * 150), 3, -1, 0},
      {"back reaches the oldest", dayTimeT(4), -10, 1000, 3},
      {"forward reaches the newest", dayTimeT(2 * 148), 10, 1148, 2},
      {"zero rows", dayTimeT(2 * 10), 0, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = fetch(c.start, c.rows);
    ASSERT_EQ(r->count, c.count);
    ASSERT_EQ(r->items.size(), static_cast<std::size_t>(c.count));
    if (c.count > 0) {
      EXPECT_EQ(r->items.front().close, c.first_price);
    }
    // Backward selections also come out oldest first, so callers need not look at the sign of rows
    // to read them.
    for (std::size_t i = 1; i < r->items.size(); ++i) EXPECT_LT(r->items[i - 1].time, r->items[i].time);
  }
}

TEST_F(HistoryFetchTest, FlagsAndBoundsComeFromTheEntry) {
  storeEvenDays(10);
  auto all = fetch(dayTimeT(0), 10);
  EXPECT_TRUE(all->fetch_begin);
  EXPECT_TRUE(all->fetch_end);
  EXPECT_EQ(all->begin_time, day(0));
  EXPECT_EQ(all->end_time, day(18));
  EXPECT_EQ(all->total_count, 10);
  // Bars 2 and 3 of ten touch neither bound, so both flags stay false although the entry itself is
  // complete.
  auto middle = fetch(dayTimeT(4), 2);
  EXPECT_FALSE(middle->fetch_begin);
  EXPECT_FALSE(middle->fetch_end);
}

TEST_F(HistoryFetchTest, RequestsFollowTheBuffer) {
  storeEvenDays(10);
  // The sign of rows decides where the request starts. A full forward fetch asks from day 18, the
  // newest bar, while both backward cases ask from their own start, and rows is passed on
  // unchanged.
  struct Case {
    const char* name;
    std::int64_t start;
    std::int32_t rows;
    std::int64_t time;  // expected request
    std::int32_t req_rows;
  } cases[] = {
      // Short of bars and not at the begin: ask from the start.
      {"short backwards", dayTimeT(6), -50, static_cast<std::int64_t>(day(6)), -50},
      // Enough bars forward: ask for what is newer than the newest bar.
      {"full forwards", dayTimeT(0), 3, static_cast<std::int64_t>(day(18)), 3},
      // Backwards with enough bars still asks from the start.
      {"full backwards", dayTimeT(10), -2, static_cast<std::int64_t>(day(10)), -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing per case lets the size check below prove that a fetch sends exactly one request.
    sent_.clear();
    fetch(c.start, c.rows);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_FALSE(sent_[0].push_path);
    EXPECT_EQ(sent_[0].market, 1);
    EXPECT_EQ(sent_[0].id, kStock);
    EXPECT_EQ(sent_[0].period, PERIOD_DAY);
    EXPECT_EQ(sent_[0].time, c.time);
    EXPECT_EQ(sent_[0].rows, c.req_rows);
    EXPECT_FALSE(sent_[0].subscribe);
  }
}

TEST_F(HistoryFetchTest, NoRequestForPushZeroIdsOrOptionOff) {
  storeEvenDays(3);
  fetch(dayTimeT(0), 3, 0, PERIOD_DAY, true);
  fetch(dayTimeT(0), 3, 0, PERIOD_DAY, false, 0);
  fetch(dayTimeT(0), 3, 0, PERIOD_DAY, false, 0xFFFFFFFFu);
  // Switched off last, so the three fetches above stay silent for their own reasons: the push
  // argument, the id 0 and the id with all bits set.
  option_ = false;
  auto r = fetch(dayTimeT(0), 3);
  EXPECT_EQ(r->count, 3);  // the buffer is still served
  EXPECT_TRUE(sent_.empty());
}

TEST_F(HistoryFetchTest, MarketTwoAsksOnThePushPath) {
  stDividedInfo_T divided;
  // Market 2 differs from the other fetches in the path alone; period and market are still passed
  // on as usual.
  mgr_->FetchKchartData(kPushed, PERIOD_MIN5, divided, dayTimeT(0), -10, false);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_TRUE(sent_[0].push_path);
  EXPECT_EQ(sent_[0].market, 2);
  EXPECT_EQ(sent_[0].period, PERIOD_MIN5);
}

TEST_F(HistoryFetchTest, WeekWithModeUsesServerAdjustedPeriod) {
  dividends_ = {};
  stAllocate_T d;
  d.dividend_date = static_cast<std::int64_t>(day(30));
  d.cash_adjust = -50;
  d.share_ratio = 1.0;
  dividends_.push_back(d);
  // The bar is stored under the server-adjusted period, so the week fetch below finds it only by
  // translating period and mode to that entry.
  mgr_->StoreResponse(answer({bar(day(6), 1000)}, day(6), day(6), 1), kStock, PERIOD_FORWARD_WEEK);
  auto r = fetch(dayTimeT(6), -1, DIVIDED_FORWARD, PERIOD_WEEK);
  ASSERT_EQ(r->count, 1);
  EXPECT_EQ(r->items[0].close, 1000);  // not adjusted again here
  ASSERT_EQ(sent_.size(), 1u);
  // The request must name the same adjusted period, otherwise plain bars would be asked for to
  // fill an adjusted entry.
  EXPECT_EQ(sent_[0].period, PERIOD_FORWARD_WEEK);
}

TEST_F(HistoryFetchTest, DayBarsAreAdjustedInTheResultOnly) {
  storeEvenDays(5);  // days 0..8, prices 1000..1004
  stAllocate_T d;
  d.dividend_date = static_cast<std::int64_t>(day(4));
  d.cash_adjust = -50;
  d.share_ratio = 1.0;
  stAllocate_T later = d;  // after the newest bar: dropped
  later.dividend_date = static_cast<std::int64_t>(day(40));
  later.cash_adjust = -500;
  // Were the later record used as well, the first forward price would be 1000 - 50 - 500 = 450
  // instead of 950.
  dividends_ = {d, later};

  auto forward = fetch(dayTimeT(0), 5, DIVIDED_FORWARD);
  ASSERT_EQ(forward->count, 5);
  EXPECT_EQ(forward->items[0].close, 950);
  EXPECT_EQ(forward->items[1].close, 951);
  EXPECT_EQ(forward->items[2].close, 1002);  // on the dividend date
  EXPECT_EQ(forward->items[4].close, 1004);

  auto backward = fetch(dayTimeT(0), 5, DIVIDED_BACKWARD);
  EXPECT_EQ(backward->items[1].close, 1001);
  // The bar on the dividend date is adjusted backwards, 1002 + 50 = 1052, whereas forward mode
  // leaves it alone.
  EXPECT_EQ(backward->items[2].close, 1052);

  // Two adjusted fetches went before, so a plain 1000 here shows that the buffered bars were not
  // changed by them.
  auto plain = fetch(dayTimeT(0), 5);
  EXPECT_EQ(plain->items[0].close, 1000);
}

TEST_F(HistoryFetchTest, FetchFromDbReadsTheStoreOrTheBuffer) {
  createTable(1, PERIOD_DAY);
  insertRows(1, PERIOD_DAY, kStock, {bar(day(0), 1), bar(day(1), 2), bar(day(2), 3), bar(day(3), 4)});
  stDividedInfo_T none;
  // Empty buffer: the database, both bounds included.
  auto fromDb = mgr_->FetchKchartDataFromDB(kStock, PERIOD_DAY, none, dayTimeT(1), dayTimeT(2));
  // Days 1 and 2 are both in the result. The same upper bound on a filled entry would leave day 2
  // out.
  ASSERT_EQ(fromDb->count, 2);
  EXPECT_EQ(fromDb->items[0].close, 2);
  EXPECT_EQ(fromDb->items[1].close, 3);
  EXPECT_EQ(mgr_->EntryCount(), 0u);  // the buffer is not touched

  // Filled entry: the buffer, the upper bound excluded.
  fetch(dayTimeT(0), 10);
  // The fetch just above filled the entry from the table. Asking up to day 3 now ends with day 2,
  // price 3.
  auto fromBuffer = mgr_->FetchKchartDataFromDB(kStock, PERIOD_DAY, none, dayTimeT(1), dayTimeT(3));
  ASSERT_EQ(fromBuffer->count, 2);
  EXPECT_EQ(fromBuffer->items[1].close, 3);
  // A range older than every buffered bar returns nothing.
  auto older = mgr_->FetchKchartDataFromDB(kStock, PERIOD_DAY, none, dayTimeT(-9), dayTimeT(-5));
  EXPECT_EQ(older->count, 0);
  EXPECT_TRUE(sent_.size() == 1u);  // only the fetch asked the server

  // An id with neither an entry nor rows gives an empty result object rather than a null one.
  auto unknown = mgr_->FetchKchartDataFromDB(123, PERIOD_DAY, none, dayTimeT(0), dayTimeT(9));
  EXPECT_EQ(unknown->count, 0);
}

TEST_F(HistoryFetchTest, FetchFromDbAdjustsOnlyLocallyAdjustedPeriods) {
  stAllocate_T d;
  d.dividend_date = static_cast<std::int64_t>(day(30));
  d.cash_adjust = -50;
  d.share_ratio = 1.0;
  dividends_ = {d};
  createTable(1, PERIOD_DAY);
  createTable(1, PERIOD_FORWARD_WEEK);
  insertRows(1, PERIOD_DAY, kStock, {bar(day(1), 1000)});
  insertRows(1, PERIOD_FORWARD_WEEK, kStock, {bar(day(1), 1000)});
  stDividedInfo_T forward;
  forward.mode = DIVIDED_FORWARD;
  auto days = mgr_->FetchKchartDataFromDB(kStock, PERIOD_DAY, forward, dayTimeT(0), dayTimeT(9));
  ASSERT_EQ(days->count, 1);
  // The record is dated day 30, after both the bar and the requested range, and still applies:
  // 1000 - 50 = 950.
  EXPECT_EQ(days->items[0].close, 950);
  // Week bars under 18 come adjusted from the server: not adjusted twice.
  auto weeks = mgr_->FetchKchartDataFromDB(kStock, PERIOD_WEEK, forward, dayTimeT(0), dayTimeT(9));
  ASSERT_EQ(weeks->count, 1);
  EXPECT_EQ(weeks->items[0].close, 1000);
}

class HistoryAnswerTest : public HistoryTest {
 protected:
  // n consecutive minute bars starting at 2013-01-02 09:31.
  static std::vector<stHistory_T> minutes(int n) {
    std::vector<stHistory_T> bars;
    // Minutes are added in seconds since the epoch and converted back, because adding to the
    // packed digits would not carry into hours and days. A run of 1000 bars passes midnight.
    const std::int64_t base = qvtime_to_time_t(20130102093100000ULL);
    for (int i = 0; i < n; ++i) bars.push_back(bar(time_t_to_qvtime(base + 60 * i), 1000));
    return bars;
  }
  static feedgate::wire::HisReq request(std::int32_t rows) {
    feedgate::wire::HisReq r;
    r.cid = static_cast<std::int32_t>(kStock);
    r.period = PERIOD_MIN1;
    r.time = 20130110000000000LL;
    // The sign of rows sets the direction of the original question, and the follow-up is worked
    // out from it.
    r.rows = rows;
    return r;
  }
};

TEST_F(HistoryAnswerTest, CutAnswersAskForTheRestOtherwiseRefresh) {
  const auto full = minutes(1000);
  const std::uint64_t early = 20130101000000000ULL;  // older than every bar
  const std::uint64_t late = 20130201000000000ULL;   // newer than every bar
  // An answer counts as cut when it has 1000 bars and its bound lies beyond the outermost bar in
  // the direction asked. The rest is then 1500 - 1000 + 1 = 501 rows, one extra because the
  // request starts at a bar already held. With 999 bars, or with the begin reached, a subscribing
  // refresh of 1500 rows from the newest bar goes out instead.
  struct Case {
    const char* name;
    std::int32_t rows;
    int count;
    std::uint64_t begin, end;
    bool subscribe;
    std::int64_t time;  // expected request
    std::int32_t req_rows;
  } cases[] = {
      {"backward cut", -1500, 1000, early, full.back().time, false, static_cast<std::int64_t>(full.front().time), -501},
      {"forward cut", 1500, 1000, full.front().time, late, false, static_cast<std::int64_t>(full.back().time), 501},
      {"999 bars", -1500, 999, early, full.back().time, true, static_cast<std::int64_t>(full[998].time), 1500},
      {"reached the begin", -1500, 1000, full.front().time, late, true, static_cast<std::int64_t>(full.back().time),
       1500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();  // a fresh manager and folder per case
    // GoogleTest has already run SetUp once and will run TearDown at the end, so this order keeps
    // the pairs matched.
    SetUp();
    std::vector<stHistory_T> bars(full.begin(), full.begin() + c.count);
    mgr_->AddDataToBuffer(answer(bars, c.begin, c.end, 5000), request(c.rows), false);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].subscribe, c.subscribe);
    EXPECT_EQ(sent_[0].period, PERIOD_MIN1);
    EXPECT_EQ(sent_[0].time, c.time);
    EXPECT_EQ(sent_[0].rows, c.req_rows);
    // The bars are stored whether or not the rest is still to come.
    stHistoryEntry entry;
    ASSERT_TRUE(mgr_->PeekEntry({kStock, DATATYPE_HISTORY, PERIOD_MIN1}, entry));
    EXPECT_EQ(entry.bars.size(), static_cast<std::size_t>(c.count));
  }
}

TEST_F(HistoryAnswerTest, PushedAnswersAreOnlyStored) {
  mgr_->AddDataToBuffer(answer(minutes(3), 0, 0, 3), request(-1500), true);
  option_ = false;
  // This answer was pulled, so the option being off is what keeps it silent. It repeats the same
  // three times, and the entry still ends up with three bars.
  mgr_->AddDataToBuffer(answer(minutes(3), 0, 0, 3), request(-1500), false);
  EXPECT_TRUE(sent_.empty());
  stHistoryEntry entry;
  ASSERT_TRUE(mgr_->PeekEntry({kStock, DATATYPE_HISTORY, PERIOD_MIN1}, entry));
  EXPECT_EQ(entry.bars.size(), 3u);
}

TEST_F(HistoryAnswerTest, DayAnswersAreCutToTheDate) {
  auto b = bar(20130102150000000ULL, 7);
  // The time of day is dropped from the bounds, the key and the bar's own time. Otherwise one day
  // could hold several bars under different times.
  mgr_->StoreResponse(answer({b}, 20130102093000000ULL, 20130102150000000ULL, 1), kStock, PERIOD_DAY);
  stHistoryEntry entry;
  ASSERT_TRUE(mgr_->PeekEntry({kStock, DATATYPE_HISTORY, PERIOD_DAY}, entry));
  EXPECT_EQ(entry.begin_time, 20130102000000000ULL);
  EXPECT_EQ(entry.end_time, 20130102000000000ULL);
  ASSERT_EQ(entry.bars.count(20130102000000000ULL), 1u);
  EXPECT_EQ(entry.bars.begin()->second.time, 20130102000000000ULL);
}

TEST_F(HistoryAnswerTest, NewBarOfTheSameWeekReplacesTheBufferedOne) {
  // 2013-01-07 is a Monday; 2013-01-09 the Wednesday of the same week.
  mgr_->StoreResponse(answer({bar(20130104000000000ULL, 1), bar(20130107000000000ULL, 2)}, 0, 0, 2), kStock,
                      PERIOD_WEEK);
  // Wednesday's bar takes the place of Monday's, as a week has one bar. The bar of Friday
  // 2013-01-04 belongs to the week before and stays, which leaves two.
  mgr_->StoreResponse(answer({bar(20130109000000000ULL, 3)}, 0, 0, 3), kStock, PERIOD_WEEK);
  stHistoryEntry entry;
  ASSERT_TRUE(mgr_->PeekEntry({kStock, DATATYPE_HISTORY, PERIOD_WEEK}, entry));
  ASSERT_EQ(entry.bars.size(), 2u);
  EXPECT_EQ(entry.bars.rbegin()->first, 20130109000000000ULL);
  EXPECT_EQ(entry.bars.begin()->first, 20130104000000000ULL);
}

TEST_F(HistoryAnswerTest, MarkReloadRefillsFromTheStore) {
  createTable(1, PERIOD_DAY);
  mgr_->StoreResponse(answer({bar(day(1), 5)}, day(1), day(1), 1), kStock, PERIOD_DAY);
  mgr_->FetchKchartData(kStock, PERIOD_DAY, {}, dayTimeT(0), 5, true);  // clears need_reload
  insertRows(1, PERIOD_DAY, kStock, {bar(day(0), 4)});                  // an import wrote a row
  // The inserted row stays unseen while the entry is not marked, so the count is still 1. The push
  // argument keeps these fetches from sending requests.
  EXPECT_EQ(mgr_->FetchKchartData(kStock, PERIOD_DAY, {}, dayTimeT(0), 5, true)->count, 1);
  // An empty id list also marks the entry of kStock, though it is not named. Marking alone loads
  // nothing; the next fetch does that.
  mgr_->MarkReload(1, PERIOD_DAY, {});
  mgr_->MarkReload(1, PERIOD_DAY, {999});  // never creates entries
  EXPECT_EQ(mgr_->EntryCount(), 1u);
  auto r = mgr_->FetchKchartData(kStock, PERIOD_DAY, {}, dayTimeT(0), 5, true);
  ASSERT_EQ(r->count, 2);
  EXPECT_EQ(r->items[0].close, 4);
  EXPECT_EQ(r->items[1].close, 5);
}

TEST_F(HistoryAnswerTest, QuoteBarWritesTodaysDayBar) {
  stQuote_T q;
  q.cid = kStock;
  q.time = 20130105143000000ULL;
  q.last = 1234;
  q.open = 1200;
  q.high = 1250;
  q.low = 1190;
  q.last_close = 1201;
  q.volume = 77;
  q.amount = 88;
  // No answer came first, so the quote creates the entry. Its time of 14:30 is cut to midnight for
  // the key, and last becomes the close.
  mgr_->AddQuoteBar(q);
  stHistoryEntry entry;
  ASSERT_TRUE(mgr_->PeekEntry({kStock, DATATYPE_HISTORY, PERIOD_DAY}, entry));
  ASSERT_EQ(entry.bars.count(20130105000000000ULL), 1u);
  const auto& b = entry.bars.at(20130105000000000ULL);
  EXPECT_EQ(b.close, 1234);
  EXPECT_EQ(b.open, 1200);
  EXPECT_EQ(b.low, 1190);
  EXPECT_EQ(+b.volume, 77);
  EXPECT_EQ(+b.amount, 88);
}

}  // namespace
}  // namespace historytest
