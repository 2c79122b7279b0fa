#pragma once
// CHistoryDataMgr: the K-line history of the data service. Per commodity and
// buffer period it keeps the bars the servers sent, answers the K-line
// fetches from that buffer or the local history databases, applies the
// ex-rights adjustment to the results, and asks the servers for bars it
// lacks. The store operations (loading, saving, idle release) are in
// history_store.cpp.
//
// Threads and locks: fetches run on the host's threads; answers are stored
// on the network IO's threads, which hold g_criticalsection. _mutex (the
// manager lock) guards _buffer only. It is never held while a request is
// sent, while the database is read for a fetch, or while a signal fires.
// Idle entries are saved on the manager's own saver thread, never on the
// dispatching thread: a load of a key waits until its pending save is done,
// so a fetch never reads the database behind a save that is still queued.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "feedgate/api/chart_records.h"
#include "feedgate/api/commodity_records.h"
#include "feedgate/api/enums.h"
#include "feedgate/api/exrights_records.h"
#include "feedgate/api/quote_records.h"
#include "feedgate/managers/data_mgr_base.h"
#include "feedgate/managers/history_store.h"
#include "feedgate/wire/wire_records.h"
#include "platform/system/hook_table.h"

class NetworkIO;
struct HistoryWalk;

struct stHistoryKey {
  std::uint32_t commodity_id = 0;
  std::int32_t data_kind = DATATYPE_HISTORY;
  std::int32_t period = 0;  // buffer period
  auto operator<=>(const stHistoryKey&) const = default;
};

struct stHistoryEntry {
  std::uint64_t begin_time = kUnsetTime;
  std::uint64_t end_time = kUnsetTime;
  std::int32_t total_count = 0;
  std::map<std::uint64_t, stHistory_T> bars;
  bool need_reload = true;
  std::uint64_t last_access = kUnsetTime;
};

// A history answer: its header and its bars in ascending time order.
struct HistoryAnswer {
  feedgate::wire::HisResp header;
  std::vector<stHistory_T> bars;
};

// What the manager uses of its neighbours. The defaults reach the static
// data manager and the store services; until the network IO manager installs
// the two request functions (for example with UseNetworkIO) no request is
// sent. Install before the first fetch; entries are read without a lock.
struct HistoryServices {
  std::function<std::shared_ptr<stCommodity>(std::uint32_t)> fetchCommodity;
  std::function<std::shared_ptr<std::vector<stAllocate_T>>(std::uint32_t)> fetchAllocate;
  // The process-wide request option (set_request_networkio_option).
  std::function<bool()> requestOption;
  // RequestHistoryData with (market, id, period, time, rows, text, subscribe).
  std::function<int(std::uint16_t, std::uint32_t, std::int8_t, std::int64_t, std::int32_t, const std::string&, bool)>
      requestHistory;
  // RequestHistoryPushData with (market, id, period, time, rows, text).
  std::function<int(std::uint16_t, std::uint32_t, std::int8_t, std::int64_t, std::int32_t, const std::string&)>
      requestHistoryPush;
  // AttendDataCheckRef (id, kind, period).
  std::function<bool(std::uint32_t, std::int32_t, std::int32_t)> attendCheckRef;
  std::function<std::int64_t()> now;  // seconds since 1970
  std::function<std::int32_t()> writeLogLevel;
  // Who fills each entry, for the data service's list of empty ones.
  template <class Visit>
  static constexpr void forEachMember(Visit&& visit) {
    using enum plat::hooks::Filler;
    visit("fetchCommodity", &HistoryServices::fetchCommodity, root);
    visit("fetchAllocate", &HistoryServices::fetchAllocate, root);
    visit("requestOption", &HistoryServices::requestOption, root);
    visit("requestHistory", &HistoryServices::requestHistory, root);
    visit("requestHistoryPush", &HistoryServices::requestHistoryPush, root);
    visit("attendCheckRef", &HistoryServices::attendCheckRef, root);
    visit("now", &HistoryServices::now, root);
    visit("writeLogLevel", &HistoryServices::writeLogLevel, root);
  }
};
static_assert(plat::hooks::namesEveryMember<HistoryServices>());

HistoryServices defaultHistoryServices();
// Routes both request functions to the network IO's request builders.
void UseNetworkIO(HistoryServices& services, NetworkIO& io);

// The buffer period of plain period p under ex-rights mode m: week to year
// with a mode live under 18-21 (mode 1) or 22-25 (other modes).
std::int32_t HistoryBufferPeriod(std::int32_t period, std::int32_t mode);
// The plain period of a buffer period (18-21 and 22-25 give 2-5).
std::int32_t HistoryPlainPeriod(std::int32_t buffer_period);

class CHistoryDataMgr : public CDataMgrBase {
 public:
  static CHistoryDataMgr& Instance();

  explicit CHistoryDataMgr(HistoryServices services = defaultHistoryServices());
  // Saves the whole buffer, then ends the saver thread.
  ~CHistoryDataMgr() override;

  void SetServices(HistoryServices services) { _services = std::move(services); }
  const HistoryServices& Services() const { return _services; }

  // start: time_t seconds; rows < 0 counts back from start.
  std::shared_ptr<stKchartFetchData> FetchKchartData(std::uint32_t id, eTimePeriod_T period, stDividedInfo_T divided,
                                                     std::int64_t start, std::int32_t rows, bool push);
  // from and to: time_t seconds. A filled buffer entry serves
  // from <= time < to; otherwise the database serves from <= time <= to.
  // Never sends a request.
  std::shared_ptr<stKchartFetchData> FetchKchartDataFromDB(std::uint32_t id, eTimePeriod_T period,
                                                           stDividedInfo_T divided, std::int64_t from,
                                                           std::int64_t to);

  // Entry points of the answer dispatch (network IO threads).
  void AddDataToBuffer(const HistoryAnswer& answer, const feedgate::wire::HisReq& request, bool pushed);
  void StoreResponse(const HistoryAnswer& answer, std::uint32_t id, std::int8_t period);

  void MarkReload(std::uint16_t market, std::int32_t period, const std::vector<std::uint32_t>& ids);
  void AddQuoteBar(const stQuote_T& quote);

  // ---- store (history_store.cpp) -----------------------------------------
  // Reads every stored row of (id, period) into the entry; the number read.
  int LoadFromDB(std::uint32_t id, std::int32_t period);
  void StoreDBRecord(std::uint32_t id, std::int32_t period, const HistoryAnswer& one_bar, int number);
  // Saves every entry and empties the buffer. Waits for queued saves first.
  void SaveHistoryData();
  // Appends the bars newer than the table's last row; the rows inserted.
  int SaveDataToDBapp(std::int32_t period, std::uint32_t id, std::uint64_t end,
                      const std::map<std::uint64_t, stHistory_T>& bars);
  // Drops entries idle since before cut (packed time) that nobody attends;
  // their saves are queued to the saver thread.
  void ReleaseIdleData(std::uint64_t cut);
  // Waits until every queued save has been written (tests, shutdown).
  void FlushSaves();
  // Writes every queued save and ends the saver thread (a later save
  // starts it again).
  void EndSaveThread() { _saver.EndThread(); }
  // Saves the saver thread has finished so far.
  std::uint64_t SavePasses() { return _saver.Passes(); }

  // Copies the entry of key into out; false when the key is not buffered.
  // For tests and diagnostics.
  bool PeekEntry(const stHistoryKey& key, stHistoryEntry& out);
  std::size_t EntryCount();

 private:
  std::uint64_t nowPacked() const;
  std::uint16_t marketOf(std::uint32_t id) const;
  bool logOn() const;
  // SaveDataToDBapp's work; with a walk, into the walk's open transaction of
  // the file (history_store.cpp).
  int saveEntry(HistoryWalk* walk, std::int32_t period, std::uint32_t id, std::uint64_t end,
                const std::map<std::uint64_t, stHistory_T>& bars);
  void sendRequest(std::uint32_t id, std::int32_t buffer_period, std::uint64_t time, std::int32_t rows);
  void adjustResult(std::uint32_t id, std::int32_t mode, std::uint64_t newest, bool trim,
                    const std::shared_ptr<stKchartFetchData>& result);

  HistoryServices _services;
  std::map<stHistoryKey, stHistoryEntry> _buffer;
  HistorySaver _saver;
};
