// The store operations of CHistoryDataMgr: filling an entry from its history
// database, appending buffered bars to it, and releasing idle entries.

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datahelpers/qvlog.h"
#include "datahelpers/qvtime.h"
#include "feedgate/api/fault_report.h"
#include "feedgate/managers/history_data_mgr.h"
#include "feedgate/store/database.h"
#include "feedgate/store/db_mgr.h"
#include "qvutility.h"

namespace {

std::string historyFilePath(std::uint16_t market, std::int32_t period) {
  char name[64];
  std::snprintf(name, sizeof name, "talvor_history_%08u.dat",
                static_cast<unsigned>(market) * 1000u + static_cast<std::uint32_t>(period));
  return CDBMgr::DataFile(name);
}

bool isWeekToYear(std::int32_t period) {
  return (period >= PERIOD_WEEK && period <= PERIOD_YEAR) ||
         (period >= PERIOD_FORWARD_WEEK && period <= PERIOD_BACKWARD_YEAR);
}

// Columns by position: 2 time, 3 close, 4 volume, 5 amount, 6 open_interest,
// 7 last_close, 8 open, 9 high, 10 low.
stHistory_T readBar(const fgstore::Statement& row) {
  stHistory_T bar;
  bar.time = static_cast<std::uint64_t>(row.getInt64(2));
  bar.close = row.getInt(3);
  bar.volume = row.getInt64(4);
  bar.amount = row.getInt64(5);
  bar.open_interest = row.getInt(6);
  bar.last_close = row.getInt(7);
  bar.open = row.getInt(8);
  bar.high = row.getInt(9);
  bar.low = row.getInt(10);
  return bar;
}

}  // namespace

std::string BuildHistoryInsertSql(const stHistory_T& bar, std::uint32_t id, std::int32_t period) {
  char text[512];
  std::snprintf(text, sizeof text,
                "insert into t_history values(%u,%d,%" PRIu64 ",%d,%" PRIu64 ",%" PRIu64 ",%u,%d,%d,%d,%d);", id,
                period, bar.time, bar.close, static_cast<std::uint64_t>(bar.volume),
                static_cast<std::uint64_t>(bar.amount), static_cast<std::uint32_t>(bar.open_interest), bar.last_close,
                bar.open, bar.high, bar.low);
  return text;
}

// ---- HistorySaver ------------------------------------------------------------

void HistorySaver::Enqueue(HistorySaveJob job) {
  std::lock_guard<std::mutex> guard(_mutex);
  if (!_thread.joinable() && !_stop) _thread = std::thread([this] { run(); });
  _queue.push_back(std::move(job));
  _wake.notify_one();
}

bool HistorySaver::pendingLocked(std::uint32_t id, std::int32_t period) const {
  if (_running_job && _running_id == id && _running_period == period) return true;
  for (const auto& job : _queue)
    if (job.id == id && job.period == period) return true;
  return false;
}

void HistorySaver::WaitFor(std::uint32_t id, std::int32_t period) {
  std::unique_lock<std::mutex> lock(_mutex);
  _done.wait(lock, [&] { return !pendingLocked(id, period); });
}

void HistorySaver::Flush() {
  std::unique_lock<std::mutex> lock(_mutex);
  _done.wait(lock, [&] { return _queue.empty() && !_running_job; });
}

void HistorySaver::Stop() {
  {
    std::lock_guard<std::mutex> guard(_mutex);
    _stop = true;
    _wake.notify_all();
  }
  if (_thread.joinable()) _thread.join();
}

void HistorySaver::EndThread() {
  std::unique_lock<std::mutex> lock(_mutex);
  if (_stop || !_thread.joinable()) return;
  _stop = true;
  _wake.notify_all();
  std::thread ending = std::move(_thread);
  lock.unlock();
  ending.join();
  lock.lock();
  _stop = false;
  // A job queued while the thread ended starts it again.
  if (!_queue.empty()) _thread = std::thread([this] { run(); });
}

std::uint64_t HistorySaver::Passes() {
  std::lock_guard<std::mutex> lock(_mutex);
  return _passes;
}

void HistorySaver::run() {
  std::unique_lock<std::mutex> lock(_mutex);
  for (;;) {
    _wake.wait(lock, [&] { return _stop || !_queue.empty(); });
    if (_queue.empty()) return;  // stopping, queue drained
    HistorySaveJob job = std::move(_queue.front());
    _queue.pop_front();
    _running_job = true;
    _running_id = job.id;
    _running_period = job.period;
    lock.unlock();
    try {
      if (_writer) _writer(job);
    } catch (...) {
      // A lost save never stops the queue.
      fgapi::reportDropped("history save");
    }
    lock.lock();
    _running_job = false;
    ++_passes;
    _done.notify_all();
  }
}

// ---- CHistoryDataMgr store operations ----------------------------------------

int CHistoryDataMgr::LoadFromDB(std::uint32_t id, std::int32_t period) {
  auto commodity = _services.fetchCommodity ? _services.fetchCommodity(id) : nullptr;
  if (!commodity || commodity->id != id || commodity->market == 0) return 0;
  // A released entry may still be on its way to the database.
  _saver.WaitFor(id, period);
  auto db = g_dbmgr.GetHistoryDB(static_cast<std::uint32_t>(period), commodity->market);
  if (!db) return 0;

  std::vector<stHistory_T> rows;
  try {
    // Ordered by time so that the entry learns its real oldest and newest
    // stored bar; the period is compared as the signed byte it travels as.
    auto query = db->prepare("SELECT * FROM t_history where period = ? and commodity_id = ? order by time;",
                             {static_cast<std::int64_t>(static_cast<std::int8_t>(period)),
                              static_cast<std::int64_t>(id)});
    while (query.step()) rows.push_back(readBar(query));
  } catch (const std::exception&) {
    // Keep what was read before the failure.
  }
  if (rows.empty()) return 0;

  HistoryAnswer one;
  one.header.begin_time = static_cast<std::int64_t>(rows.front().time);
  one.header.end_time = static_cast<std::int64_t>(rows.back().time);
  one.header.count = 1;
  one.bars.resize(1);
  int number = 0;
  for (const auto& bar : rows) {
    one.header.time = static_cast<std::int64_t>(bar.time);
    one.bars[0] = bar;
    StoreDBRecord(id, period, one, ++number);
  }
  return number;
}

void CHistoryDataMgr::StoreDBRecord(std::uint32_t id, std::int32_t period, const HistoryAnswer& one_bar, int number) {
  if (one_bar.bars.empty()) return;
  GuardedLock<qvmutex> guard(_mutex);
  auto& entry = _buffer[stHistoryKey{id, DATATYPE_HISTORY, period}];
  auto cut = [&](std::int64_t t) {
    auto v = static_cast<std::uint64_t>(t);
    return IsDayBasedPeriod(period) ? v / 1000000000ULL * 1000000000ULL : v;
  };
  if (entry.begin_time == kUnsetTime) entry.begin_time = cut(one_bar.header.begin_time);
  if (entry.end_time == kUnsetTime) entry.end_time = cut(one_bar.header.end_time);
  entry.total_count = number;
  const stHistory_T& bar = one_bar.bars.front();
  entry.bars[bar.time] = bar;
  entry.last_access = nowPacked();
}

// The history files of one SaveHistoryData walk. Each file is opened once
// and holds one transaction around every commodity saved into it, each
// commodity in a savepoint of its own: a walk over hundreds of entries pays
// one commit, with its disk syncs, per file instead of per commodity, and
// a failing commodity still leaves the others of its file.
struct HistoryWalk {
  struct File {
    fgstore::Database db;
    // Entries written into the open transaction, saved again one by one if
    // that transaction is lost before its commit.
    std::vector<stHistoryKey> saved;
    bool lost = false;
  };
  std::map<std::string, std::unique_ptr<File>> files;

  // The file's open transaction; nullptr once it was lost. Throws DbError
  // when the file cannot be opened (a later entry tries again).
  File* open(const std::string& path) {
    auto it = files.find(path);
    if (it != files.end()) return it->second->lost ? nullptr : it->second.get();
    auto file = std::make_unique<File>();
    file->db.open(path);
    file->db.execScript("pragma busy_timeout=5000;");
    file->db.execScript("begin;");
    return files.emplace(path, std::move(file)).first->second.get();
  }
};

namespace {

// Appends the bars newer than the stored last bar of (id, period) through
// db, inside the caller's transaction; the rows inserted. last gets the
// stored last time (0 without rows).
int appendNewerBars(fgstore::Database& db, std::int32_t period, std::uint32_t id,
                    const std::map<std::uint64_t, stHistory_T>& bars, std::int64_t& last) {
  const fgstore::DbParams key{static_cast<std::int64_t>(id), static_cast<std::int64_t>(period)};
  {
    auto query = db.prepare("select max(time) from t_history where commodity_id = ? and period = ?;", key);
    if (query.step()) last = query.getInt64(0);
  }
  int inserted = 0;
  bool deleted = false;
  auto insert = db.prepare("insert into t_history values(?,?,?,?,?,?,?,?,?,?,?);");
  for (auto it = bars.upper_bound(static_cast<std::uint64_t>(last)); it != bars.end(); ++it) {
    const stHistory_T& bar = it->second;
    if (isWeekToYear(period) && last != 0 && !deleted && IsSamePeriod(period, static_cast<qvtime>(last), bar.time)) {
      db.run("delete from t_history where commodity_id = ? and period = ? and time = ?;",
             {static_cast<std::int64_t>(id), static_cast<std::int64_t>(period), last});
      deleted = true;
    }
    insert.reset().bind({static_cast<std::int64_t>(id), static_cast<std::int64_t>(period),
                         static_cast<std::int64_t>(bar.time), static_cast<std::int64_t>(bar.close),
                         // Copies: the packed fields may be misaligned for a reference.
                         static_cast<std::int64_t>(bar.volume), static_cast<std::int64_t>(bar.amount),
                         static_cast<std::int64_t>(bar.open_interest), static_cast<std::int64_t>(bar.last_close),
                         static_cast<std::int64_t>(bar.open), static_cast<std::int64_t>(bar.high),
                         static_cast<std::int64_t>(bar.low)});
    insert.execute();
    ++inserted;
  }
  return inserted;
}

}  // namespace

void CHistoryDataMgr::SaveHistoryData() {
  WriteLog("[>>] SaveHistoryData begin");
  _saver.Flush();
  {
    GuardedLock<qvmutex> guard(_mutex);
    HistoryWalk walk;
    for (const auto& [key, entry] : _buffer) saveEntry(&walk, key.period, key.commodity_id, entry.end_time, entry.bars);
    for (auto& [path, file] : walk.files) {
      if (!file->lost) {
        try {
          file->db.execScript("commit;");
          continue;
        } catch (const std::exception& e) {
          file->db.rollbackQuietly();
          g_write_log(true, ".di.err", "CHistoryDataMgr::SaveHistoryData, " + path + ": " + e.what() + ", \r\n");
          WriteLog("[E] %d %s(%d): commit err=%s", errno, "CHistoryDataMgr::SaveHistoryData", __LINE__, e.what());
        }
      }
      // Nothing of this file was kept: each of its entries once more in a
      // transaction of its own.
      for (const stHistoryKey& key : file->saved) {
        const stHistoryEntry& entry = _buffer.at(key);
        SaveDataToDBapp(key.period, key.commodity_id, entry.end_time, entry.bars);
      }
    }
    _buffer.clear();
  }
  WriteLog("[>>] SaveHistoryData end");
}

int CHistoryDataMgr::SaveDataToDBapp(std::int32_t period, std::uint32_t id, std::uint64_t end,
                                     const std::map<std::uint64_t, stHistory_T>& bars) {
  return saveEntry(nullptr, period, id, end, bars);
}

int CHistoryDataMgr::saveEntry(HistoryWalk* walk, std::int32_t period, std::uint32_t id, std::uint64_t end,
                               const std::map<std::uint64_t, stHistory_T>& bars) {
  WriteLog("[>>] commodity=%d etp=%d", static_cast<int>(id), period);
  auto commodity = _services.fetchCommodity ? _services.fetchCommodity(id) : nullptr;
  const std::uint32_t found = commodity ? commodity->id : 0;
  if (found != id) {
    WriteLog("[E] %d %s(%d): %d != %d", errno, "CHistoryDataMgr::SaveDataToDBapp", __LINE__, static_cast<int>(id),
             static_cast<int>(found));
    return 0;
  }
  if (commodity->market == 0) return 0;  // no history database without a market

  const std::string path = historyFilePath(commodity->market, period);
  int inserted = 0;
  std::int64_t last = 0;
  HistoryWalk::File* file = nullptr;
  try {
    file = walk ? walk->open(path) : nullptr;
    if (file) {
      fgstore::Savepoint entry(file->db, "history_entry");
      inserted = appendNewerBars(file->db, period, id, bars, last);
      entry.release();
      file->saved.push_back(stHistoryKey{id, DATATYPE_HISTORY, period});
    } else {
      // On its own (or its file's walk transaction was lost): a connection
      // and a transaction of its own.
      fgstore::Database db;
      db.open(path);
      db.execScript("pragma busy_timeout=5000;");
      fgstore::Transaction tx(db);
      inserted = appendNewerBars(db, period, id, bars, last);
      tx.commit();
    }
  } catch (const std::exception& e) {
    // SQLite ends the whole transaction after some errors (a full disk, an
    // I/O error): the entries saved into it before this one are written
    // again at the end of the walk.
    if (file && !file->db.inTransaction()) file->lost = true;
    g_write_log(true, ".di.err", std::string("CHistoryDataMgr::SaveDataToDBapp, ") + e.what() + ", \r\n");
    WriteLog("[E] %d %s(%d): commodity=%d err=%s", errno, "CHistoryDataMgr::SaveDataToDBapp", __LINE__,
             static_cast<int>(id), e.what());
    return 0;
  }
  WriteLog("[>>] commodity=%d etp=%d ret=%d count=%d db-last=%lld data-end=%lld", static_cast<int>(id), period,
           inserted, static_cast<int>(bars.size()), static_cast<long long>(last), static_cast<long long>(end));
  return inserted;
}

void CHistoryDataMgr::ReleaseIdleData(std::uint64_t cut) {
  GuardedLock<qvmutex> guard(_mutex);
  try {
    for (auto it = _buffer.begin(); it != _buffer.end();) {
      const stHistoryKey key = it->first;
      const bool attended =
          _services.attendCheckRef && _services.attendCheckRef(key.commodity_id, DATATYPE_HISTORY, key.period);
      if (it->second.last_access < cut && !attended) {
        // The dispatching thread holds g_criticalsection: the database work
        // goes to the saver thread instead of running here.
        _saver.Enqueue(HistorySaveJob{key.period, key.commodity_id, it->second.end_time, std::move(it->second.bars)});
        it = _buffer.erase(it);
      } else {
        ++it;
      }
    }
  } catch (const std::exception&) {
    // A failure ends the walk; the entries not reached stay.
  }
}

void CHistoryDataMgr::FlushSaves() { _saver.Flush(); }
