#pragma once
// The data-API calls the chart data objects make, in one table. By default
// every entry calls Feedport; a test may install its own table (a recording
// double) and put the default back afterwards.
//
// Threads: install a table only while no data object exists.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "feedgate/api/feedgate_records.h"
#include "feedgate/api/signal_types.h"

struct ChartDataApi {
    std::function<std::shared_ptr<stCommodity>(std::uint32_t)> fetchCommodity;
    std::function<std::shared_ptr<stKchartFetchData>(std::uint32_t, eTimePeriod_T, stDividedInfo_T, std::int64_t, int,
                                                     bool)>
        fetchKchart;
    std::function<void(std::uint32_t, eDataType_T, eTimePeriod_T)> attendAddRef;
    std::function<void(std::uint32_t, eDataType_T, eTimePeriod_T)> attendRelease;
    std::function<boost::signals2::connection(eDataType_T, const DataArrivalSlot&)> pullRegister;
    std::function<boost::signals2::connection(eDataType_T, const DataArrivalSlot&)> pushRegister;
    std::function<boost::signals2::connection(const EventNoticeSlot&)> eventNoticeRegister;
    // Request number of the transfer, -1 when it was not filed.
    std::function<int(unsigned, std::string, int)> fetchUrl;
    std::function<std::shared_ptr<std::vector<double>>(std::vector<eTitleID_T>, std::uint32_t)> fetchFinancial;
    // Minute data of whole days: id, time, days (negative: up to the time),
    // request, owner tag, single day.
    std::function<std::shared_ptr<stMinchartFetchData>(std::uint32_t, std::int64_t, int, bool, unsigned, bool)>
        fetchMinchart2;
    std::function<std::shared_ptr<stExchangeInfo>(std::uint16_t)> fetchExchangeInfo;
    // The user's groups and block members, for the time-share content's menu and keys.
    std::function<std::shared_ptr<std::vector<stBlock>>(const wchar_t*)> fetchSubBlock;
    std::function<std::shared_ptr<std::vector<std::uint32_t>>(std::vector<std::uint32_t>)> fetchBlockCommodity;
    std::function<int(std::uint32_t, std::vector<std::uint32_t>, int, unsigned)> modifyBlockCommodity;
    std::function<std::shared_ptr<std::vector<stCommodityState>>(std::vector<std::uint32_t>)> fetchCommodityState;
    // The blocks that hold a commodity (the command bar's block buttons).
    std::function<std::shared_ptr<std::vector<stBlock>>(std::uint32_t, bool)> fetchCommodityBlock;
    // Quote values of one goods, one record per title: titles, id, passive.
    std::function<std::shared_ptr<std::vector<stTitleFetchData>>(std::vector<stTitleDesc>, std::uint32_t, bool)>
        fetchTitleData;
    // The user's cloud indicators of a kind (1, 2) and the notice that they
    // changed, for the K-line indicator menu.
    std::function<std::shared_ptr<stUserIndex>(int)> getUserIndex;
    std::function<boost::signals2::connection(const UserIndexNoticeSlot&)> userIndexNoticeRegister;
};

const ChartDataApi& chartDataApi();
ChartDataApi feedportChartDataApi();
void setChartDataApi(ChartDataApi api);

// Enters the lock under which the data API fires its signals (the data
// API's g_criticalsection) for the scope.
class ChartSignalLock {
public:
    ChartSignalLock();
    ~ChartSignalLock();
    ChartSignalLock(const ChartSignalLock&) = delete;
    ChartSignalLock& operator=(const ChartSignalLock&) = delete;
};
