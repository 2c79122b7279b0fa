#pragma once
// CMinDataMgr: the time-share (minute) data of the data service. It answers
// the two minute fetches from the day buffer of each commodity (filled by
// minute answers and pushes) and from the history store of earlier days
// (filled by history-minute answers), and asks the servers for what is
// missing without waiting for them.
//
// Threads and locks: fetches run on the host's calling threads; stores,
// releases and clears on the network IO's threads. _mutex (the base's manager
// lock) guards the day buffers; _history_mutex guards the history store. The
// order is always _mutex, then _history_mutex. No request is made while
// either lock is held.
//
// This header also holds ChartDataServices, the neighbours that the chart
// data managers (minutes, ticks, price statistics, market monitor) reach:
// the network IO manager installs the real request calls when it starts.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "datahelpers/qvmutex.h"
#include "datahelpers/qvtime.h"
#include "feedgate/api/chart_records.h"
#include "feedgate/api/commodity_records.h"
#include "feedgate/api/quote_records.h"
#include "feedgate/managers/data_mgr_base.h"
#include "feedgate/wire/wire_records.h"
#include "platform/system/hook_table.h"

class NetworkIO;

// Every entry is set; the unwired defaults are noted. The data service owns
// the one set and wires it when it starts, before any of its threads runs;
// entries are read without a lock.
struct ChartDataServices {
    // The process-wide request option (set_request_networkio_option).
    // Default: on.
    std::function<bool()> requestOption;
    // FetchCommodityData of the commodity manager: never null, id 0 when
    // unknown. Default: the commodity manager.
    std::function<std::shared_ptr<stCommodity>(uint32_t)> fetchCommodity;
    // CStaticDataMgr::FetchExchangeInfo, ReadMarketStatus, GetWriteLogLevel.
    std::function<std::shared_ptr<stExchangeInfo>(uint32_t)> fetchExchange;
    std::function<stMarketStatus_T(uint16_t)> marketStatus;
    std::function<int32_t()> writeLogLevel;
    // AttendDataCheckRef (id, data kind, period). Default: false.
    std::function<bool(uint32_t, uint32_t, uint32_t)> checkAttend;
    // The current local time as a decimal timestamp. Default: the clock.
    std::function<qvtime()> now;
    // The request builders of the network IO (0 filed, -1 refused). `push`
    // is the attended flag. Unwired (before Start, after Stop): -1.
    std::function<int(uint16_t market, uint32_t id, uint16_t min_index, uint16_t day_offset, int32_t rows,
                      const std::string& text, bool push)>
        requestMin;
    std::function<int(uint16_t market, uint32_t id, uint16_t min_index, uint16_t day_offset, int32_t rows,
                      const std::string& text)>
        requestMinPush;
    std::function<int(uint16_t market, uint32_t id, uint32_t start_date, bool match, int32_t days,
                      const std::string& text, bool push)>
        requestHisMin;
    std::function<int(uint16_t market, uint32_t id, int64_t start, int32_t rows, const std::string& text,
                      bool push)>
        requestDeal;
    std::function<int(uint16_t market, uint32_t id, int64_t start, int32_t rows, const std::string& text)>
        requestDealPush;
    std::function<int(uint16_t market, uint32_t id, int64_t time, const std::string& text, bool push)>
        requestPriceStat;
    std::function<int(uint16_t market, int64_t start, int32_t rows, const std::string& text, bool push)>
        requestMarketMonitor;
    // Who fills each entry, for the data service's list of empty ones.
    template <class Visit>
    static constexpr void forEachMember(Visit&& visit) {
        using enum plat::hooks::Filler;
        visit("requestOption", &ChartDataServices::requestOption, root);
        visit("fetchCommodity", &ChartDataServices::fetchCommodity, root);
        visit("fetchExchange", &ChartDataServices::fetchExchange, root);
        visit("marketStatus", &ChartDataServices::marketStatus, root);
        visit("writeLogLevel", &ChartDataServices::writeLogLevel, root);
        visit("checkAttend", &ChartDataServices::checkAttend, root);
        visit("now", &ChartDataServices::now, root);
        visit("requestMin", &ChartDataServices::requestMin, root);
        visit("requestMinPush", &ChartDataServices::requestMinPush, root);
        visit("requestHisMin", &ChartDataServices::requestHisMin, root);
        visit("requestDeal", &ChartDataServices::requestDeal, root);
        visit("requestDealPush", &ChartDataServices::requestDealPush, root);
        visit("requestPriceStat", &ChartDataServices::requestPriceStat, root);
        visit("requestMarketMonitor", &ChartDataServices::requestMarketMonitor, root);
    }
};
static_assert(plat::hooks::namesEveryMember<ChartDataServices>());

// The running data service's set.
ChartDataServices& chartDataServices();
// Puts the unwired defaults back.
void resetChartDataServices();
// Points the request entries and checkAttend at `io`, which must outlive
// their use.
void bindChartRequests(ChartDataServices& services, NetworkIO& io);

// One commodity-day of minutes.
struct stMinDayBuffer {
    qvtime time = kQvtimeUnset;        // time field of the last stored header
    qvtime begin_time = kQvtimeUnset;  // first minute as the server reports it
    qvtime end_time = kQvtimeUnset;    // last minute as the server reports it
    int32_t total_count = 0;
    int32_t last_close = 0;
    int32_t high = 0;
    int32_t low = 0;
    std::map<qvtime, stMinute_T> minutes;
    qvtime last_fetch = kQvtimeUnset;  // drives the idle release
};

// Key of the day buffers: commodity id, data kind (4), period (0).
struct stChartBufferKey {
    uint32_t id = 0;
    uint32_t data_type = 0;
    uint32_t period = 0;
    auto operator<=>(const stChartBufferKey&) const = default;
};

class CMinDataMgr : public CDataMgrBase {
public:
    static CMinDataMgr& Instance();
    CMinDataMgr();
    ~CMinDataMgr() override;

    // Minutes around from_time (seconds; kLatestDataTime = the latest):
    // |rows| of them, backwards for negative rows. tag travels with the request.
    std::shared_ptr<stMinchartFetchData> FetchMinchartData(uint32_t id, int64_t from_time, int32_t rows,
                                                           bool push, uint32_t tag);
    // Whole days: today and/or earlier days from the history store.
    std::shared_ptr<stMinchartFetchData> FetchMinchartData2(uint32_t id, int64_t from_time, int32_t days,
                                                            bool push, uint32_t tag, bool match_start_date);

    void StoreMinData(uint32_t id, const feedgate::wire::MinBody& answer);
    void OnMinData(const feedgate::wire::MinBody& answer, const feedgate::wire::MinReq& request, bool pushed,
                   const std::string& text);
    // Called only for an answer with at least one record.
    void OnHisMinData(const feedgate::wire::HisMinBody& answer, uint32_t id, const std::string& text);
    void ReleaseIdle(qvtime threshold);
    void ClearMarket(uint16_t market);
    void AddQuote(const std::shared_ptr<stCommodity>& commodity, const stQuoteExt& quote);

    // For tests: a copy of a buffer (default when missing) and the history days.
    bool HasDayBuffer(uint32_t id);
    stMinDayBuffer DayBuffer(uint32_t id);
    size_t HistoryDayCount(uint32_t id);

private:
    stMinDayBuffer& Buffer(uint32_t id);
    void SendMinRequest(uint32_t id, uint16_t minute, int32_t rows, const std::string& text);

    std::map<stChartBufferKey, stMinDayBuffer> _day_buffers;
    std::map<uint32_t, std::map<qvtime, stMinDayBuffer>> _history;
    qvmutex _history_mutex;
};

// Helpers shared by the chart managers.
namespace chartdata {
inline bool ValidId(uint32_t id) {
    return id != 0 && id != 0xFFFFFFFFu;
}
inline qvtime DayOf(qvtime t) {
    return t / 1000000000ULL * 1000000000ULL;
}
// hour * 60 + minute of a decimal timestamp.
inline uint16_t MinuteOfDay(qvtime t) {
    return static_cast<uint16_t>((t / 10000000ULL % 100) * 60 + t / 100000ULL % 100);
}
inline bool SameMinute(qvtime a, qvtime b) {
    return a / 10000 == b / 10000;
}
qvtime PreviousDay(qvtime day);
uint16_t MarketOf(uint32_t id);

// The buffer maps of the tick and price-statistics managers are keyed by
// commodity and hold a last-fetch time. The caller holds the manager's lock.

// Drops the buffers not fetched since `threshold` that nobody attends.
template <class BufferMap>
void EraseIdleBuffers(BufferMap& buffers, qvtime threshold, int dataKind) {
    for (auto it = buffers.begin(); it != buffers.end();) {
        if (it->second.last_fetch < threshold && !chartDataServices().checkAttend(it->first.id, dataKind, 0))
            it = buffers.erase(it);
        else
            ++it;
    }
}

// Drops the buffers of every commodity of `market` (a market clear).
template <class BufferMap>
void EraseMarketBuffers(BufferMap& buffers, uint16_t market) {
    for (auto it = buffers.begin(); it != buffers.end();) {
        auto c = chartDataServices().fetchCommodity(it->first.id);
        if (c && c->id == it->first.id && c->market == market)
            it = buffers.erase(it);
        else
            ++it;
    }
}
}  // namespace chartdata
