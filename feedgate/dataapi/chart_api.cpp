// Exports: time-share, tick, price-statistics and K-line charts and the
// market monitor.

#include "feedgate/api/feedgate_api.h"
#include "feedgate/dataapi/never_null.h"
#include "feedgate/dataapi/service_start.h"
#include "feedgate/managers/deal_data_mgr.h"
#include "feedgate/managers/history_data_mgr.h"
#include "feedgate/managers/market_monitor_mgr.h"
#include "feedgate/managers/min_data_mgr.h"
#include "feedgate/managers/pricestat_data_mgr.h"

using feedgate::dataapi::EnsureDataService;
using feedgate::dataapi::NeverNull;

// Counts in rows, where FetchMinchartData2 counts in days. Both end in the minute manager, which
// gets the arguments in the order given here.
std::shared_ptr<stMinchartFetchData> FetchMinchartData(uint32_t id, int64_t from, int rows, bool push,
                                                       unsigned int tag) {
    EnsureDataService();
    return NeverNull(CMinDataMgr::Instance().FetchMinchartData(id, from, rows, push, tag));
}

std::shared_ptr<stMinchartFetchData> FetchMinchartData2(uint32_t id, int64_t from, int days, bool push,
                                                        unsigned int tag, bool match_start_date) {
    EnsureDataService();
    return NeverNull(CMinDataMgr::Instance().FetchMinchartData2(id, from, days, push, tag, match_start_date));
}

// A missing result becomes a default stDealchartFetchData, so callers may read the record at once
// but can't take a non-null pointer as a sign that ticks were found.
std::shared_ptr<stDealchartFetchData> FetchDealchartData(uint32_t id, int64_t from, int count, bool push) {
    EnsureDataService();
    return NeverNull(CDealDataMgr::Instance().FetchDealchartData(id, from, count, push));
}

std::shared_ptr<stPriceStatchartFetchData> FetchPriceStatchartData(uint32_t id, bool push) {
    EnsureDataService();
    return NeverNull(CPriceStatDataMgr::Instance().FetchPriceStatchartData(id, push));
}

// The span is a start and a number of rows, while FetchKchartDataFromDB takes two end points.
// Period and divided go to the history manager unchanged in both.
std::shared_ptr<stKchartFetchData> FetchKchartData(uint32_t id, eTimePeriod_T period, stDividedInfo_T divided,
                                                   int64_t start, int rows, bool push, bool) {
    EnsureDataService();
    return NeverNull(CHistoryDataMgr::Instance().FetchKchartData(id, period, divided, start, rows, push));
}

// Hands the manager no push choice, unlike FetchKchartData; only the id, period, divided and the
// two ends of the span reach it.
std::shared_ptr<stKchartFetchData> FetchKchartDataFromDB(uint32_t id, eTimePeriod_T period, stDividedInfo_T divided,
                                                         int64_t from, int64_t to, bool, bool) {
    EnsureDataService();
    return NeverNull(CHistoryDataMgr::Instance().FetchKchartDataFromDB(id, period, divided, from, to));
}

// Has no result to replace and reports none: the caller learns only that the history manager's
// call has returned.
void SaveHistoryData() {
    EnsureDataService();
    CHistoryDataMgr::Instance().SaveHistoryData();
}

// kinds was copied on entry, so whatever the manager does with the list, the caller's vector
// doesn't change. The list and kind_filter travel side by side; no rule between them is checked
// here.
std::shared_ptr<stMarketMonitorFetchData> FetchMarketMonitor(uint16_t market, unsigned int block, bool kind_filter,
                                                             std::vector<uint8_t> kinds, uint64_t time, int count,
                                                             bool no_request, unsigned int tag) {
    EnsureDataService();
    return NeverNull(CMarketMonitorMgr::Instance().FetchMarketMonitor(market, block, kind_filter, kinds, time, count,
                                                                      no_request, tag));
}
