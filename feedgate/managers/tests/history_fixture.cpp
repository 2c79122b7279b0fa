/*
 * Sets up the ground the history manager tests run on: a fresh temporary install folder and a
 * CHistoryDataMgr whose services are lambdas over the fixture's own fields. Requests from the
 * manager are recorded in sent_ and get no reply, so a test hands over answers itself. The table
 * helpers open the history files directly, so rows can be seeded or checked apart from the
 * manager. SetUp creates no table; a test calls createTable for each market and period it needs.
 */
#include "history_fixture.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdlib.h>
#include <string>

#include "datahelpers/qvtime.h"
#include "feedgate/store/database.h"
#include "feedgate/store/db_mgr.h"
#include "qvutility.h"

namespace historytest {

// Whole days of 86400 s are added to the converted start date, so day(1) is 2 January 2013.
std::int64_t dayTimeT(int i) { return qvtime_to_time_t(20130101000000000ULL) + static_cast<std::int64_t>(i) * 86400; }
std::uint64_t day(int i) { return time_t_to_qvtime(dayTimeT(i)); }

stHistory_T bar(std::uint64_t time, std::int32_t price) {
  stHistory_T b;
  b.time = time;
  b.close = b.open = b.high = b.low = b.last_close = price;
  b.volume = 10;
  b.amount = 1000;
  return b;
}

// begin, end and total are passed in rather than taken from bars, so a header can claim a range or
// total that its bars do not have; only count follows the list.
HistoryAnswer answer(const std::vector<stHistory_T>& bars, std::uint64_t begin, std::uint64_t end,
                     std::uint16_t total) {
  HistoryAnswer a;
  a.header.begin_time = static_cast<std::int64_t>(begin);
  a.header.end_time = static_cast<std::int64_t>(end);
  a.header.total_count = total;
  a.header.count = static_cast<std::uint16_t>(bars.size());
  a.bars = bars;
  return a;
}

namespace {
std::string historyFile(std::uint16_t market, std::int32_t period) {
  char name[64];
  // Market 1 with period 1 gives 1 * 1000 + 1 = 1001, padded to talvor_history_00001001.dat.
  std::snprintf(name, sizeof name, "talvor_history_%08u.dat", market * 1000u + static_cast<unsigned>(period));
  return CDBMgr::DataFile(name);
}
}  // namespace

void HistoryTest::SetUp() {
  // mkdtemp writes the final name over the X characters, so the path must be a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "talvor-history-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  root_ = pattern;
  g_dbmgr.CloseAllDB();
  CQvPathMgr::Instance().SetRootPath(root_);
  std::filesystem::create_directories(root_ + "/Data");
  sent_.clear();

  HistoryServices s;
  // An id other than the two known ones gets a record with its default fields, not a null pointer.
  s.fetchCommodity = [](std::uint32_t id) {
    auto c = std::make_shared<stCommodity>();
    if (id == kStock || id == kPushed) {
      c->id = id;
      c->market = id == kStock ? 1 : 2;
    }
    return c;
  };
  // The fixture's fields are read at call time, so a test can still change dividends_, option_,
  // attended_ or now_ after SetUp.
  s.fetchAllocate = [this](std::uint32_t) { return std::make_shared<std::vector<stAllocate_T>>(dividends_); };
  s.requestOption = [this] { return option_; };
  s.requestHistory = [this](std::uint16_t market, std::uint32_t id, std::int8_t period, std::int64_t time,
                            std::int32_t rows, const std::string&, bool subscribe) {
    sent_.push_back({false, market, id, period, time, rows, subscribe});
    return 0;
  };
  s.requestHistoryPush = [this](std::uint16_t market, std::uint32_t id, std::int8_t period, std::int64_t time,
                                std::int32_t rows, const std::string&) {
    sent_.push_back({true, market, id, period, time, rows, false});
    return 0;
  };
  s.attendCheckRef = [this](std::uint32_t id, std::int32_t, std::int32_t) {
    return std::find(attended_.begin(), attended_.end(), id) != attended_.end();
  };
  s.now = [this] { return now_; };
  s.writeLogLevel = [] { return 0; };
  mgr_ = std::make_unique<CHistoryDataMgr>(s);
}

void HistoryTest::TearDown() {
  // The manager saves its entries when destroyed, so it must go while the databases and the folder
  // still exist.
  mgr_.reset();
  g_dbmgr.CloseAllDB();
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

void HistoryTest::createTable(std::uint16_t market, std::int32_t period) {
  fgstore::Database db;
  db.open(historyFile(market, period));
  db.execScript(
      "create table if not exists t_history(commodity_id integer, period integer, time integer, close integer, "
      "volume integer, amount integer, open_interest integer, last_close integer, open integer, high integer, "
      "low integer);");
}

std::vector<stHistory_T> HistoryTest::storedRows(std::uint16_t market, std::int32_t period, std::uint32_t id) {
  std::vector<stHistory_T> rows;
  fgstore::Database db;
  db.open(historyFile(market, period));
  auto q = db.prepare("select time, close, volume, amount from t_history where commodity_id = ? and period = ? "
                      "order by time;",
                      {static_cast<std::int64_t>(id), static_cast<std::int64_t>(period)});
  while (q.step()) {
    stHistory_T b;
    b.time = static_cast<std::uint64_t>(q.getInt64(0));
    b.close = q.getInt(1);
    b.volume = q.getInt64(2);
    b.amount = q.getInt64(3);
    rows.push_back(b);
  }
  return rows;
}

void HistoryTest::insertRows(std::uint16_t market, std::int32_t period, std::uint32_t id,
                             const std::vector<stHistory_T>& rows) {
  fgstore::Database db;
  db.open(historyFile(market, period));
  for (const auto& b : rows) db.execScript(BuildHistoryInsertSql(b, id, period));
}

}  // namespace historytest
