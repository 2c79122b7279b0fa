#pragma once
// The data-API calls the quote views make, gathered in one table so that the
// views name them in one place. By default every entry calls the data API of
// Feedport; tests may install a recording table and restore the default.
//
// Threads: install a table only while no view exists (test set-up).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "feedgate/api/feedgate_records.h"
#include "feedgate/api/signal_types.h"

namespace qvquote {

struct DataApi {
    std::function<boost::signals2::connection(eDataType_T, const DataArrivalSlot&)> attendDataPullRegister;
    std::function<boost::signals2::connection(eDataType_T, const DataArrivalSlot&)> attendDataPushRegister;
    std::function<void(std::uint32_t, eDataType_T, eTimePeriod_T)> attendDataAddRef;
    std::function<void(std::uint32_t, eDataType_T, eTimePeriod_T)> attendDataRelease;
    std::function<std::shared_ptr<stQuoteListFetchData>(std::vector<stTitleDesc>, std::uint32_t, eTitleID_T,
                                                        unsigned, unsigned, unsigned, int, bool)>
        fetchTitleSortData;
    std::function<std::shared_ptr<stQuoteListFetchData>(std::vector<stTitleDesc>, std::uint32_t, bool)> fetchFullSortData;
    std::function<std::shared_ptr<stTitle>(eTitleID_T)> fetchTitle;
    std::function<std::shared_ptr<stMarketMonitorFetchData>(std::uint16_t, unsigned, bool, std::vector<std::uint8_t>,
                                                            std::uint64_t, int, bool, unsigned)>
        fetchMarketMonitor;
    std::function<std::shared_ptr<stBlock>(std::uint32_t)> fetchBlockData;
    std::function<std::shared_ptr<std::vector<stBlock>>(const wchar_t*)> fetchSubBlock;
    std::function<std::shared_ptr<std::vector<stBlock>>(std::uint32_t)> fetchIndexBlock;
    std::function<std::shared_ptr<std::vector<std::uint32_t>>(std::vector<std::uint32_t>)> fetchBlockCommodity;
    std::function<std::shared_ptr<stCommodity>(std::uint32_t)> fetchCommodityData;
    std::function<eModifyBlockTypeResult(std::uint32_t, std::vector<std::uint32_t>, eModifyBlockType, unsigned)>
        modifyBlockCommodity;
    // The lock under which the data API's callback thread calls the slots;
    // the sources disconnect holding it.
    std::function<void()> enterCallbackLock;
    std::function<void()> leaveCallbackLock;
    // The data service's event notices (a market's new trading day is kind 0).
    std::function<boost::signals2::connection(const EventNoticeSlot&)> eventNoticeRegister;
};

// The table in use.
const DataApi& dataApi();
// The table that calls Feedport.
DataApi feedportDataApi();
// Replaces the table in use.
void setDataApi(DataApi api);

}  // namespace qvquote
