#include "feedgate/managers/history_store.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datahelpers/qvtime.h"
#include "feedgate/managers/history_data_mgr.h"
#include "feedgate/store/database.h"
#include "feedgate/store/db_mgr.h"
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

// Several commodities of market 1 share the history files of kStock.
class HistoryWalkTest : public HistoryStoreTest {
 protected:
  static constexpr std::uint32_t kSecond = 600001, kThird = 600002;

  void SetUp() override {
    HistoryStoreTest::SetUp();
    auto services = mgr_->Services();
    services.fetchCommodity = [inner = services.fetchCommodity](std::uint32_t id) {
      if (id != kSecond && id != kThird) return inner(id);
      auto c = std::make_shared<stCommodity>();
      c->id = id;
      c->market = 1;
      return c;
    };
    mgr_->SetServices(services);
  }
  void buffer(std::uint32_t id, std::int32_t period, const std::vector<stHistory_T>& bars) {
    mgr_->StoreResponse(answer(bars, bars.front().time, bars.back().time, static_cast<std::uint16_t>(bars.size())),
                        id, static_cast<std::int8_t>(period));
  }
  // A trigger of the day file that fails every insert of kSecond with the
  // given conflict resolution: ABORT ends the statement, ROLLBACK the whole
  // transaction.
  void refuseSecond(const char* resolution) {
    createTable(1, PERIOD_DAY);
    fgstore::Database db;
    db.open(CDBMgr::DataFile("talvor_history_00001001.dat"));
    db.execScript(std::string("create trigger refuse before insert on t_history when new.commodity_id = 600001 "
                              "begin select raise(") +
                  resolution + ", 'refused'); end;");
  }
  static std::vector<std::uint64_t> times(const std::vector<stHistory_T>& rows) {
    std::vector<std::uint64_t> out;
    for (const auto& r : rows) out.push_back(r.time);
    return out;
  }
};

// Entries of several commodities, periods and markets, saved in one walk,
// land in their files as they would one by one, a stored week bar giving
// way to the new bar of its week.
TEST_F(HistoryWalkTest, SaveHistoryDataWritesEveryEntryIntoItsFile) {
  createTable(1, PERIOD_DAY);
  createTable(1, PERIOD_WEEK);
  createTable(2, PERIOD_DAY);
  insertRows(1, PERIOD_DAY, kSecond, {bar(day(0), 1), bar(day(1), 2)});
  insertRows(1, PERIOD_WEEK, kStock, {bar(20121231000000000ULL, 1), bar(20130107000000000ULL, 2)});
  buffer(kStock, PERIOD_DAY, {bar(day(1), 11), bar(day(2), 12)});
  buffer(kSecond, PERIOD_DAY, {bar(day(1), 2), bar(day(2), 3), bar(day(3), 4)});
  buffer(kThird, PERIOD_DAY, {bar(day(2), 31)});
  buffer(kPushed, PERIOD_DAY, {bar(day(2), 21), bar(day(3), 22)});
  buffer(kStock, PERIOD_WEEK, {bar(20130109000000000ULL, 3), bar(20130114000000000ULL, 4)});

  mgr_->SaveHistoryData();
  EXPECT_EQ(mgr_->EntryCount(), 0u);
  EXPECT_EQ(times(storedRows(1, PERIOD_DAY, kStock)), (std::vector<std::uint64_t>{day(1), day(2)}));
  EXPECT_EQ(times(storedRows(1, PERIOD_DAY, kSecond)), (std::vector<std::uint64_t>{day(0), day(1), day(2), day(3)}));
  EXPECT_EQ(times(storedRows(1, PERIOD_DAY, kThird)), (std::vector<std::uint64_t>{day(2)}));
  EXPECT_EQ(times(storedRows(2, PERIOD_DAY, kPushed)), (std::vector<std::uint64_t>{day(2), day(3)}));
  EXPECT_EQ(times(storedRows(1, PERIOD_WEEK, kStock)),
            (std::vector<std::uint64_t>{20121231000000000ULL, 20130109000000000ULL, 20130114000000000ULL}));
  EXPECT_EQ(storedRows(1, PERIOD_DAY, kSecond)[3].close, 4);
}

// A commodity whose rows are refused loses only its own rows: with its
// statement ended (ABORT) or with the whole transaction of its file rolled
// back under it (ROLLBACK), the commodities before and after it in the same
// file, and those of other files, are saved.
TEST_F(HistoryWalkTest, AFailingCommodityLeavesTheOthersOfItsFile) {
  for (const char* resolution : {"abort", "rollback"}) {
    SCOPED_TRACE(resolution);
    std::filesystem::remove(CDBMgr::DataFile("talvor_history_00001001.dat"));
    refuseSecond(resolution);
    createTable(2, PERIOD_DAY);
    buffer(kStock, PERIOD_DAY, {bar(day(1), 11), bar(day(2), 12)});
    buffer(kSecond, PERIOD_DAY, {bar(day(1), 2)});
    buffer(kThird, PERIOD_DAY, {bar(day(2), 31)});
    buffer(kPushed, PERIOD_DAY, {bar(day(2), 21)});

    mgr_->SaveHistoryData();
    EXPECT_EQ(times(storedRows(1, PERIOD_DAY, kStock)), (std::vector<std::uint64_t>{day(1), day(2)}));
    EXPECT_TRUE(storedRows(1, PERIOD_DAY, kSecond).empty());
    EXPECT_EQ(times(storedRows(1, PERIOD_DAY, kThird)), (std::vector<std::uint64_t>{day(2)}));
    EXPECT_EQ(storedRows(2, PERIOD_DAY, kPushed).size(), 1u);
    std::filesystem::remove(CDBMgr::DataFile("talvor_history_00002001.dat"));
  }
}

}  // namespace
}  // namespace historytest
