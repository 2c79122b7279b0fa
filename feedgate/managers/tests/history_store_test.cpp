#include "feedgate/managers/history_store.h"

#include <gtest/gtest.h>

#include "datahelpers/qvtime.h"
#include "feedgate/managers/history_data_mgr.h"
#include "history_fixture.h"

namespace historytest {
namespace {

TEST(BuildHistoryInsertSql, WritesTheElevenColumnsInTableOrder) {
  stHistory_T b;
  b.time = 20130102000000000ULL;
  b.close = 1000;
  b.volume = 5;
  b.amount = 5000;
  b.open_interest = 0;
  b.last_close = 990;
  b.open = 995;
  b.high = 1010;
  b.low = 990;
  EXPECT_EQ(BuildHistoryInsertSql(b, 600000, 1),
            "insert into t_history values(600000,1,20130102000000000,1000,5,5000,0,990,995,1010,990);");
}

class HistoryStoreTest : public HistoryTest {
 protected:
  std::map<std::uint64_t, stHistory_T> barsOf(const std::vector<stHistory_T>& list) {
    std::map<std::uint64_t, stHistory_T> m;
    for (const auto& b : list) m[b.time] = b;
    return m;
  }
};

TEST_F(HistoryStoreTest, SaveAppendsOnlyNewerBars) {
  createTable(1, PERIOD_DAY);
  const auto bars = barsOf({bar(day(0), 1), bar(day(1), 2), bar(day(2), 3)});
  EXPECT_EQ(mgr_->SaveDataToDBapp(PERIOD_DAY, kStock, day(2), bars), 3);
  EXPECT_EQ(mgr_->SaveDataToDBapp(PERIOD_DAY, kStock, day(2), bars), 0);  // nothing new
  auto more = bars;
  more[day(3)] = bar(day(3), 4);
  EXPECT_EQ(mgr_->SaveDataToDBapp(PERIOD_DAY, kStock, day(3), more), 1);
  auto rows = storedRows(1, PERIOD_DAY, kStock);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3].close, 4);
  EXPECT_EQ(std::int64_t{rows[3].volume}, 10);  // copies: the packed fields may be misaligned
  EXPECT_EQ(std::int64_t{rows[3].amount}, 1000);
}

TEST_F(HistoryStoreTest, WeekBarReplacesTheStoredBarOfItsWeekOnce) {
  createTable(1, PERIOD_WEEK);
  insertRows(1, PERIOD_WEEK, kStock, {bar(20121231000000000ULL, 1), bar(20130107000000000ULL, 2)});
  const auto bars = barsOf({bar(20130109000000000ULL, 3), bar(20130111000000000ULL, 4), bar(20130114000000000ULL, 5)});
  EXPECT_EQ(mgr_->SaveDataToDBapp(PERIOD_WEEK, kStock, 0, bars), 3);
  auto rows = storedRows(1, PERIOD_WEEK, kStock);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].time, 20121231000000000ULL);  // an older week stays
  EXPECT_EQ(rows[1].time, 20130109000000000ULL);  // the Monday row gave way
}

TEST_F(HistoryStoreTest, SaveFailuresWriteNothing) {
  // No commodity record, and a file without the table.
  EXPECT_EQ(mgr_->SaveDataToDBapp(PERIOD_DAY, 42, 0, barsOf({bar(day(0), 1)})), 0);
  EXPECT_EQ(mgr_->SaveDataToDBapp(PERIOD_DAY, kStock, 0, barsOf({bar(day(0), 1)})), 0);
}

TEST_F(HistoryStoreTest, LoadedEntryKeepsTheNewestStoredTimeAsItsEnd) {
  createTable(1, PERIOD_DAY);
  insertRows(1, PERIOD_DAY, kStock, {bar(day(5), 5), bar(day(3), 3), bar(day(4), 4)});
  EXPECT_EQ(mgr_->LoadFromDB(kStock, PERIOD_DAY), 3);
  stHistoryEntry entry;
  ASSERT_TRUE(mgr_->PeekEntry({kStock, DATATYPE_HISTORY, PERIOD_DAY}, entry));
  EXPECT_EQ(entry.begin_time, day(3));
  EXPECT_EQ(entry.end_time, day(5));
  EXPECT_EQ(entry.total_count, 3);
  EXPECT_EQ(entry.bars.size(), 3u);
  EXPECT_EQ(mgr_->LoadFromDB(42, PERIOD_DAY), 0);  // no commodity record
}

TEST_F(HistoryStoreTest, SavedBarsAreServedAfterTheManagerIsRebuilt) {
  createTable(1, PERIOD_DAY);
  mgr_->StoreResponse(answer({bar(day(3), 3), bar(day(4), 4)}, day(3), day(4), 2), kStock, PERIOD_DAY);
  auto services = mgr_->Services();
  mgr_.reset();  // the destructor saves everything
  mgr_ = std::make_unique<CHistoryDataMgr>(services);
  stDividedInfo_T none;
  auto r = mgr_->FetchKchartData(kStock, PERIOD_DAY, none, dayTimeT(9), -10, true);
  ASSERT_EQ(r->count, 2);
  EXPECT_EQ(r->items[0].close, 3);
  EXPECT_EQ(r->items[1].close, 4);
  EXPECT_TRUE(r->fetch_end);
}

TEST_F(HistoryStoreTest, IdleEntriesAreSavedAndDroppedUnlessAttended) {
  createTable(1, PERIOD_DAY);
  createTable(1, PERIOD_MIN1);
  mgr_->StoreResponse(answer({bar(day(1), 1)}, day(1), day(1), 1), kStock, PERIOD_DAY);
  mgr_->StoreResponse(answer({bar(day(1) + 93100000, 1)}, 0, 0, 1), 42, PERIOD_MIN1);
  attended_ = {42};
  now_ += 1300;  // both idle for more than 1200 s
  mgr_->StoreResponse(answer({bar(day(2), 2)}, day(2), day(2), 1), 7, PERIOD_DAY);  // fresh

  mgr_->ReleaseIdleData(time_t_to_qvtime(now_ - 1200));
  EXPECT_EQ(mgr_->EntryCount(), 2u);
  stHistoryEntry entry;
  EXPECT_FALSE(mgr_->PeekEntry({kStock, DATATYPE_HISTORY, PERIOD_DAY}, entry));
  EXPECT_TRUE(mgr_->PeekEntry({42, DATATYPE_HISTORY, PERIOD_MIN1}, entry));

  mgr_->FlushSaves();
  EXPECT_EQ(storedRows(1, PERIOD_DAY, kStock).size(), 1u);
  // The next fetch refills the entry from the store.
  stDividedInfo_T none;
  EXPECT_EQ(mgr_->FetchKchartData(kStock, PERIOD_DAY, none, dayTimeT(1), 1, true)->count, 1);
}

}  // namespace
}  // namespace historytest
