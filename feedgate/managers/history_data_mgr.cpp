/*
 * Serves K-line bars from a map of entries keyed by commodity and buffer period, and keeps that
 * map filled. A fetch loads an empty or flagged entry from the database, copies the wanted bars
 * into a result, adjusts that copy and then asks the servers for what is lacking. Their answers
 * enter through AddDataToBuffer, which stores them and either requests the rest of a cut answer or
 * subscribes to new bars. Quotes update the day entry directly. The map is shared between threads,
 * so each access takes _mutex, and code that gave the lock up looks its entry up again afterwards.
 */
#include "feedgate/managers/history_data_mgr.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>

#include "datahelpers/qvtime.h"
#include "feedgate/api/fault_report.h"
#include "feedgate/common/service_slot.h"
#include "feedgate/managers/exrights.h"
#include "feedgate/store/database.h"
#include "feedgate/store/db_mgr.h"
#include "feedgate/store/static_data_mgr.h"
#include "feedgate/store/static_services.h"
#include "feedgate/wire/channels/network_io.h"
#include "qvutility.h"

namespace {

constexpr std::uint64_t kDateUnit = 1000000000ULL;
constexpr std::uint32_t kNoCommodity = 0xFFFFFFFFu;

// Clears the nine low decimal digits, which hold the time of day: 20240315093000000 becomes
// 20240315000000000.
std::uint64_t cutToDate(std::uint64_t t) { return t / kDateUnit * kDateUnit; }

// Periods whose results get the local ex-rights adjustment: day, the minute
// periods and hour. Week to year are adjusted by the server (18-25).
bool adjustedLocally(std::int32_t period) {
  // Relies on the minute periods and hour being numbered without a gap between PERIOD_MIN1 and
  // PERIOD_HOUR.
  return period == PERIOD_DAY || (period >= PERIOD_MIN1 && period <= PERIOD_HOUR);
}

}  // namespace

// The two request functions stay empty here. Calling an empty std::function throws, which is why
// the senders test them first.
HistoryServices defaultHistoryServices() {
  HistoryServices s;
  s.fetchCommodity = [](std::uint32_t id) { return fgstore::storeServices().fetchCommodityData(id); };
  s.fetchAllocate = [](std::uint32_t id) { return CStaticDataMgr::Instance().FetchAllocateData(id); };
  s.requestOption = [] { return true; };
  s.attendCheckRef = [](std::uint32_t, std::int32_t, std::int32_t) { return false; };
  s.now = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
  s.writeLogLevel = [] { return CStaticDataMgr::Instance().GetWriteLogLevel(); };
  return s;
}

// Both lambdas hold io by reference, so it must outlive these services and every copy made of
// them.
void UseNetworkIO(HistoryServices& services, NetworkIO& io) {
  services.requestHistory = [&io](std::uint16_t market, std::uint32_t id, std::int8_t period, std::int64_t time,
                                  std::int32_t rows, const std::string& text, bool subscribe) {
    return io.RequestHistoryData(market, id, period, time, rows, text, true, subscribe);
  };
  services.requestHistoryPush = [&io](std::uint16_t market, std::uint32_t id, std::int8_t period, std::int64_t time,
                                      std::int32_t rows, const std::string& text) {
    return io.RequestHistoryPushData(market, id, period, time, rows, text, true);
  };
}

// Bars the server has already adjusted get a buffer period of their own, so they never mix with
// plain bars in one entry. Period 3 is kept under 19 for forward and under 23 for backward.
std::int32_t HistoryBufferPeriod(std::int32_t period, std::int32_t mode) {
  if (period >= PERIOD_WEEK && period <= PERIOD_YEAR && mode != DIVIDED_NONE)
    return period + (mode == DIVIDED_FORWARD ? 16 : 20);
  return period;
}

// Undoes HistoryBufferPeriod: 19 - 16 and 23 - 20 both give 3. The adjustment mode is lost on the
// way, and a period outside the two ranges comes back unchanged.
std::int32_t HistoryPlainPeriod(std::int32_t buffer_period) {
  if (buffer_period >= PERIOD_FORWARD_WEEK && buffer_period <= PERIOD_FORWARD_YEAR) return buffer_period - 16;
  if (buffer_period >= PERIOD_BACKWARD_WEEK && buffer_period <= PERIOD_BACKWARD_YEAR) return buffer_period - 20;
  return buffer_period;
}

CHistoryDataMgr& CHistoryDataMgr::Instance() { return feedgate::ServiceSlot<CHistoryDataMgr>::Get(); }

CHistoryDataMgr::CHistoryDataMgr(HistoryServices services) : _services(std::move(services)) {
  _data_type = DATATYPE_HISTORY;
  // The writer captures this and uses the manager's services and database code, so the saver has
  // to be stopped while the manager is still whole.
  _saver.SetWriter([this](const HistorySaveJob& job) { SaveDataToDBapp(job.period, job.id, job.end, job.bars); });
}

CHistoryDataMgr::~CHistoryDataMgr() {
  // The buffer is saved before the saver is stopped. An exception must not leave a destructor, as
  // that would end the process, so a failed save is only reported.
  try {
    SaveHistoryData();
  } catch (...) {
    fgapi::reportDropped("CHistoryDataMgr::~CHistoryDataMgr");
  }
  _saver.Stop();
}

std::uint64_t CHistoryDataMgr::nowPacked() const {
  return time_t_to_qvtime(_services.now ? _services.now() : static_cast<std::int64_t>(std::time(nullptr)));
}

// Gives 0 both when the commodity is unknown and when the record found carries another id. Callers
// take 0 as a sign not to send.
std::uint16_t CHistoryDataMgr::marketOf(std::uint32_t id) const {
  auto commodity = _services.fetchCommodity ? _services.fetchCommodity(id) : nullptr;
  return commodity && commodity->id == id ? commodity->market : 0;
}

bool CHistoryDataMgr::logOn() const { return _services.writeLogLevel && _services.writeLogLevel() != 0; }

// Market 2 takes its history on the real-time push path; every other market
// through a plain request. An id without a market is dropped.
void CHistoryDataMgr::sendRequest(std::uint32_t id, std::int32_t buffer_period, std::uint64_t time,
                                  std::int32_t rows) {
  const std::uint16_t market = marketOf(id);
  if (market == 0) return;
  const auto period = static_cast<std::int8_t>(buffer_period);
  const auto start = static_cast<std::int64_t>(time);
  if (market == 2) {
    if (_services.requestHistoryPush) _services.requestHistoryPush(market, id, period, start, rows, "");
  } else if (_services.requestHistory) {
    _services.requestHistory(market, id, period, start, rows, "", false);
  }
}

// Fetches the dividend records and applies them to the result, never to the buffer. With trim set,
// records must be in ascending date order, because the first one that is too late takes all later
// ones with it.
void CHistoryDataMgr::adjustResult(std::uint32_t id, std::int32_t mode, std::uint64_t newest, bool trim,
                                   const std::shared_ptr<stKchartFetchData>& result) {
  auto records = _services.fetchAllocate ? _services.fetchAllocate(id) : nullptr;
  if (!records) return;
  if (trim) {
    // Dividends after the newest buffered day do not apply to these bars.
    const std::uint64_t newest_date = newest / kDateUnit;
    for (auto it = records->begin(); it != records->end(); ++it) {
      // Compares whole days, so a dividend on the newest buffered day still counts. With newest on
      // 20240315, a record of 20240316 is dropped. The erase edits the very vector fetchAllocate
      // returned, so that service must hand out one that may be changed.
      if (static_cast<std::uint64_t>(it->dividend_date) / kDateUnit > newest_date) {
        records->erase(it, records->end());
        break;
      }
    }
  }
  if (!records->empty()) AdjustDividedKchart(records, mode, result);
}

std::shared_ptr<stKchartFetchData> CHistoryDataMgr::FetchKchartData(std::uint32_t id, eTimePeriod_T period,
                                                                    stDividedInfo_T divided, std::int64_t start,
                                                                    std::int32_t rows, bool push) {
  auto result = std::make_shared<stKchartFetchData>();
  const std::int32_t buffer_period = HistoryBufferPeriod(period, divided.mode);
  const stHistoryKey key{id, DATATYPE_HISTORY, buffer_period};
  const std::uint64_t t = time_t_to_qvtime(start);
  // Stays at this value when nothing is buffered, and is then sent as the start time of a
  // follow-up request.
  std::uint64_t newest = kUnsetTime;
  const std::int32_t n = rows < 0 ? -rows : rows;

  bool need_load = false;
  {
    GuardedLock<qvmutex> guard(_mutex);
    // Creates the entry if it is absent. A new entry has need_reload set, so the first fetch of a
    // key goes to the database.
    auto& entry = _buffer[key];
    need_load = entry.bars.empty() || entry.need_reload;
  }
  if (need_load) {
    // Runs without the lock, since a database read would hold up the other threads. An entry that
    // stays empty is loaded again by the next fetch even though its flag is cleared below.
    LoadFromDB(id, buffer_period);
    GuardedLock<qvmutex> guard(_mutex);
    _buffer[key].need_reload = false;
  }

  {
    GuardedLock<qvmutex> guard(_mutex);
    try {
      // Looked up afresh, because the lock was released in between and the entry may have been
      // dropped or changed.
      auto& entry = _buffer[key];
      auto& bars = entry.bars;
      // Records the use, so that the idle release does not take the entry for an unused one.
      entry.last_access = nowPacked();
      if (!bars.empty()) {
        result->begin_time = entry.begin_time;
        result->end_time = entry.end_time;
        result->total_count = entry.total_count;
        // Taken from the whole entry and not from the selection, because both the trimming of
        // dividends and the follow-up request start from the newest bar known.
        newest = bars.rbegin()->first;
      }
      auto& items = result->items;
      auto exact = bars.find(t);
      if (n == 0 || bars.empty()) {
        // nothing to select
      } else if (rows < 0) {
        // Bars at or before t, newest first, put at the front.
        if (exact != bars.end() || t >= bars.begin()->first) {
          // upper_bound finds the first bar after t, and the walk goes back from there. With bars
          // on days 10, 11, 12 and 15, t on day 13 and rows -2, it takes 12 and then 11. Pushing
          // to the front leaves them in ascending order, as the adjustment needs. A t before the
          // oldest bar selects nothing.
          auto it = bars.upper_bound(t);
          while (it != bars.begin() && static_cast<std::int32_t>(items.size()) < n) items.push_front((--it)->second);
        }
      } else {
        // Bars at or after t, oldest first, put at the back.
        if (exact != bars.end() || t <= newest) {
          // With the same bars, t on day 11 and rows 2 give 11 and 12, while t on day 13 finds
          // only 15.
          for (auto it = bars.lower_bound(t); it != bars.end() && static_cast<std::int32_t>(items.size()) < n; ++it)
            items.push_back(it->second);
        }
      }
      if (!items.empty()) {
        // The flags tell whether the selection reaches the ends the server last reported. An end
        // that was never reported does not count as reached.
        result->fetch_begin = entry.begin_time != kUnsetTime && items.front().time <= entry.begin_time;
        result->fetch_end = entry.end_time != kUnsetTime && items.back().time >= entry.end_time;
      }
    } catch (const std::exception&) {
      // Go on with what was selected.
    }
  }
  result->count = static_cast<std::int32_t>(result->items.size());

  // Week to year need nothing here, as their buffer period already holds adjusted bars. The lock
  // is no longer held, because only the copied bars are touched.
  if (divided.mode != DIVIDED_NONE && result->count != 0 && adjustedLocally(period))
    adjustResult(id, divided.mode, newest, true, result);

  if (_services.requestOption && _services.requestOption() && !push && id != 0 && id != kNoCommodity) {
    // Too few bars count as a shortage only if the end in that direction has not been reached.
    // With rows 100 and 60 bars found, the request repeats t and 100 while fetch_end is false.
    // Once it is true there is nothing more to get from that range, and the request starts at the
    // newest buffered bar instead. Backward fetches always repeat their own t and rows. The result
    // is already complete at this point, so an answer only benefits later fetches.
    const bool short_of_bars =
        result->count < n && ((rows < 0 && !result->fetch_begin) || (rows > 0 && !result->fetch_end));
    if (short_of_bars || rows <= 0)
      sendRequest(id, buffer_period, t, rows);
    else
      sendRequest(id, buffer_period, newest, n);
  }

  if (logOn()) {
    char line[512];
    std::snprintf(line, sizeof line,
                  "FetchKchartData, cID:%u, etp:%c, timeBegin:%" PRIu64 ", rows:%d, push:%d, iFetchAmount:%d, "
                  "begin_time:%" PRIu64 ", end_time:%" PRIu64 ", fetch_begin:%d, fetch_end:%d\r\n",
                  id, static_cast<char>(period), t, rows, push ? 1 : 0, result->count, result->begin_time,
                  result->end_time, result->fetch_begin ? 1 : 0, result->fetch_end ? 1 : 0);
    std::string text = line;
    // front and back may not be called on an empty list, so the times are added only when there
    // are bars.
    if (result->count > 0) {
      char times[64];
      if (result->count > 1)
        std::snprintf(times, sizeof times, "\t%" PRIu64 ",%" PRIu64 "\r\n", result->items.front().time,
                      result->items.back().time);
      else
        std::snprintf(times, sizeof times, "\t%" PRIu64 ",\r\n", result->items.front().time);
      text += times;
    }
    g_write_log(false, ".di.log", text);
  }
  return result;
}

// Looks for the range in the buffer first and turns to the database only if the entry is absent,
// empty or flagged for reload. Nothing read from the database here is put into the buffer.
std::shared_ptr<stKchartFetchData> CHistoryDataMgr::FetchKchartDataFromDB(std::uint32_t id, eTimePeriod_T period,
                                                                          stDividedInfo_T divided, std::int64_t from,
                                                                          std::int64_t to) {
  auto result = std::make_shared<stKchartFetchData>();
  const std::int32_t buffer_period = HistoryBufferPeriod(period, divided.mode);
  const stHistoryKey key{id, DATATYPE_HISTORY, buffer_period};
  const std::uint64_t f = time_t_to_qvtime(from);
  const std::uint64_t e = time_t_to_qvtime(to);

  bool served = false;
  {
    GuardedLock<qvmutex> guard(_mutex);
    try {
      // Uses find so that a mere lookup does not create an empty entry.
      auto found = _buffer.find(key);
      if (found != _buffer.end() && !found->second.bars.empty() && !found->second.need_reload) {
        auto& entry = found->second;
        entry.last_access = nowPacked();
        result->begin_time = entry.begin_time;
        result->end_time = entry.end_time;
        result->total_count = entry.total_count;
        // Bars with f <= time < e; the first bar is held to the upper bound
        // too, so a range older than the buffer returns nothing.
        for (auto it = entry.bars.lower_bound(f); it != entry.bars.end() && it->first < e; ++it)
          result->items.push_back(it->second);
        // Set even if no bar fell into the range, so a filled entry gives the final answer and the
        // database is not asked.
        served = true;
      }
    } catch (const std::exception&) {
      served = true;  // go on with the bars selected so far
    }
  }

  if (!served) {
    auto commodity = _services.fetchCommodity ? _services.fetchCommodity(id) : nullptr;
    // The market selects the database file, so without a matching commodity the result stays
    // empty.
    if (!commodity || commodity->id != id) return result;
    auto db = g_dbmgr.GetHistoryDB(static_cast<std::uint32_t>(buffer_period), commodity->market);
    if (db) {
      try {
        // The values are bound in the order of the question marks. Columns are read by position
        // below, so the column order of t_history must match these indexes.
        auto query = db->prepare(
            "SELECT * FROM t_history where period = ? and commodity_id = ? and time >= ? and time <= ?;",
            {static_cast<std::int64_t>(static_cast<std::int8_t>(buffer_period)), static_cast<std::int64_t>(id),
             static_cast<std::int64_t>(f), static_cast<std::int64_t>(e)});
        while (query.step()) {
          stHistory_T bar;
          bar.time = static_cast<std::uint64_t>(query.getInt64(2));
          bar.close = query.getInt(3);
          bar.volume = query.getInt64(4);
          bar.amount = query.getInt64(5);
          bar.open_interest = query.getInt(6);
          bar.last_close = query.getInt(7);
          bar.open = query.getInt(8);
          bar.high = query.getInt(9);
          bar.low = query.getInt(10);
          result->items.push_back(bar);
        }
      } catch (const std::exception&) {
        // Keep the rows read so far.
      }
    }
  }

  result->count = static_cast<std::int32_t>(result->items.size());
  // Without trimming every record takes part, so in forward mode a dividend later than the last
  // bar of the range also changes these prices.
  if (divided.mode != DIVIDED_NONE && result->count > 0 && adjustedLocally(period))
    adjustResult(id, divided.mode, 0, false, result);
  return result;
}

// Merges an answer into its entry, creating the entry if needed. The header's begin, end and total
// replace the old ones, while the bars are added to those already there.
void CHistoryDataMgr::StoreResponse(const HistoryAnswer& answer, std::uint32_t id, std::int8_t period8) {
  const std::int32_t period = period8;
  const bool day_based = IsDayBasedPeriod(period);
  GuardedLock<qvmutex> guard(_mutex);
  try {
    auto& entry = _buffer[stHistoryKey{id, DATATYPE_HISTORY, period}];
    auto begin = static_cast<std::uint64_t>(answer.header.begin_time);
    auto end = static_cast<std::uint64_t>(answer.header.end_time);
    // Cut in the same way as the bar times below, because fetches compare the two to see whether
    // an end has been reached.
    entry.begin_time = day_based ? cutToDate(begin) : begin;
    entry.end_time = day_based ? cutToDate(end) : end;
    entry.total_count = answer.header.total_count;
    std::uint64_t previous = 0;
    const bool week_to_year = (period >= PERIOD_WEEK && period <= PERIOD_YEAR) ||
                              (period >= PERIOD_FORWARD_WEEK && period <= PERIOD_BACKWARD_YEAR);
    // Remembers the newest bar held before this answer. It stays 0 for other periods and for an
    // empty entry, which turns the replacement below off.
    if (week_to_year && !entry.bars.empty()) previous = entry.bars.rbegin()->first;
    // Each bar is copied, so cutting its time leaves the caller's answer as it was.
    for (stHistory_T bar : answer.bars) {
      if (day_based) bar.time = cutToDate(bar.time);
      // A newer bar of the same week/month/quarter/year replaces the
      // buffered one even when their dates differ.
      if (previous != 0 && !entry.bars.empty() && IsSamePeriod(period, previous, bar.time))
        entry.bars.erase(std::prev(entry.bars.end()));
      // A bar with a time already present overwrites the old one, so overlapping answers leave no
      // duplicates.
      entry.bars[bar.time] = bar;
    }
    entry.last_access = nowPacked();
  } catch (const std::exception&) {
    fgapi::reportDropped("CHistoryDataMgr::StoreResponse");
  }
}

// Stores the answer first, then decides on the next request. Pushed data, or a request option that
// is off, ends the work after storing.
void CHistoryDataMgr::AddDataToBuffer(const HistoryAnswer& answer, const feedgate::wire::HisReq& request,
                                      bool pushed) {
  const auto id = static_cast<std::uint32_t>(request.cid);
  StoreResponse(answer, id, request.period);
  if (!(_services.requestOption && _services.requestOption()) || pushed) return;

  const std::int32_t r = request.rows;
  const std::int32_t c = answer.header.count;
  const std::int32_t n = r < 0 ? -r : r;
  const bool day_based = IsDayBasedPeriod(request.period);
  auto norm = [&](std::uint64_t v) { return day_based ? cutToDate(v) : v; };
  bool cut = false;
  // An answer of exactly 1000 bars that falls short of the rows asked for may have been cut. It
  // counts as cut only if its outer bar, the first when going back and the last when going
  // forward, is not the end given in the header.
  if (c < n && c == 1000 && !answer.bars.empty()) {
    const std::uint64_t first = norm(answer.bars.front().time);
    const std::uint64_t last = norm(answer.bars.back().time);
    cut = (r < 0 && first != norm(static_cast<std::uint64_t>(answer.header.begin_time))) ||
          (r > 0 && last != norm(static_cast<std::uint64_t>(answer.header.end_time)));
    if (cut) {
      // The bar at the joint is asked for again.
      const std::uint16_t market = marketOf(id);
      // With 2500 rows asked and 1000 received, the next request is for 2500 - 1000 + 1 = 1501
      // rows, one of them the joint bar. Going back, -2500 + 1000 - 1 gives -1501. Should 1000
      // bars come again for 1501, the step after that asks for 502.
      if (market != 0 && _services.requestHistory) {
        if (r > 0)
          _services.requestHistory(market, id, request.period, static_cast<std::int64_t>(last), r - c + 1, "", false);
        else
          _services.requestHistory(market, id, request.period, static_cast<std::int64_t>(first), r + c - 1, "",
                                   false);
      }
      if (logOn()) {
        char line[256];
        // The logged count leaves out the joint bar: 1500 for a request of 1501 rows.
        std::snprintf(line, sizeof line, "AddDataToBuffer, req rest History, %u, %c, %" PRId64 ", %d, 0\r\n", id,
                      static_cast<char>(request.period), request.time, r > 0 ? r - c : r + c);
        g_write_log(false, ".di.log", line);
      }
      // The subscribing request below waits until an answer comes that is not cut.
      return;
    }
  }

  std::uint64_t newest = kUnsetTime;
  {
    GuardedLock<qvmutex> guard(_mutex);
    try {
      // Read from the buffer and not from the answer, which may hold only older bars.
      auto found = _buffer.find(stHistoryKey{id, DATATYPE_HISTORY, request.period});
      if (found != _buffer.end() && !found->second.bars.empty()) newest = found->second.bars.rbegin()->first;
    } catch (const std::exception&) {
      fgapi::reportDropped("CHistoryDataMgr::AddDataToBuffer");
    }
  }
  const std::uint16_t market = marketOf(id);
  // Subscribes from the newest buffered bar on, with the row count always positive, whichever
  // direction was first asked for.
  if (market != 0 && _services.requestHistory)
    _services.requestHistory(market, id, request.period, static_cast<std::int64_t>(newest), n, "", true);
}

// Only sets flags: the bars stay, and the next FetchKchartData of the key loads from the database.
// The period is compared with buffer periods, so adjusted weeks have to be named by their own
// number. Ids that are not buffered are passed over.
void CHistoryDataMgr::MarkReload(std::uint16_t market, std::int32_t period, const std::vector<std::uint32_t>& ids) {
  GuardedLock<qvmutex> guard(_mutex);
  try {
    // With ids given, the market plays no part. An empty list means every buffered commodity of
    // that market.
    if (!ids.empty()) {
      for (std::uint32_t id : ids) {
        auto found = _buffer.find(stHistoryKey{id, DATATYPE_HISTORY, period});
        if (found != _buffer.end()) found->second.need_reload = true;
      }
      return;
    }
    for (auto& [key, entry] : _buffer) {
      if (key.period != period) continue;
      // Called with _mutex held, so fetchCommodity must not wait for a thread that needs this
      // lock.
      auto commodity = _services.fetchCommodity ? _services.fetchCommodity(key.commodity_id) : nullptr;
      if (commodity && commodity->id == key.commodity_id && commodity->market == market) entry.need_reload = true;
    }
  } catch (const std::exception&) {
    fgapi::reportDropped("CHistoryDataMgr::MarkReload");
  }
}

// Turns a quote into the day bar of its date. Every later quote of the same day replaces that bar,
// since the key is the time cut to the date.
void CHistoryDataMgr::AddQuoteBar(const stQuote_T& quote) {
  const stHistoryKey key{quote.cid, DATATYPE_HISTORY, PERIOD_DAY};
  bool empty = false;
  {
    GuardedLock<qvmutex> guard(_mutex);
    empty = _buffer[key].bars.empty();
  }
  // Stored days are loaded before the quote is added. Otherwise the entry would no longer be
  // empty, and once its flag was cleared a fetch would see this one bar and skip the database.
  if (empty) {
    LoadFromDB(quote.cid, PERIOD_DAY);
    GuardedLock<qvmutex> guard(_mutex);
    _buffer[key].need_reload = false;
  }
  GuardedLock<qvmutex> guard(_mutex);
  stHistory_T bar;
  bar.time = cutToDate(quote.time);
  bar.close = quote.last;
  bar.amount = quote.amount;
  bar.volume = quote.volume;
  bar.open_interest = quote.open_interest;
  bar.last_close = quote.last_close;
  bar.open = quote.open;
  bar.high = quote.high;
  bar.low = quote.low;
  // Looked up by key again, because the lock was given up since the first look.
  _buffer[key].bars[bar.time] = bar;
}

bool CHistoryDataMgr::PeekEntry(const stHistoryKey& key, stHistoryEntry& out) {
  GuardedLock<qvmutex> guard(_mutex);
  auto found = _buffer.find(key);
  if (found == _buffer.end()) return false;
  out = found->second;
  return true;
}

std::size_t CHistoryDataMgr::EntryCount() {
  GuardedLock<qvmutex> guard(_mutex);
  return _buffer.size();
}
