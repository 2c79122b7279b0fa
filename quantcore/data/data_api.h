#pragma once
// The data-API calls the formula engine makes, gathered in one table so the
// managers of this library name them in one place. By default every entry
// calls the data API of Feedport; a test may install its own table (a
// recording double) and restore the default afterwards.
//
// Thread safety: install a table only while no manager calls it (test set-up).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "feedgate/api/feedgate_records.h"
#include "feedgate/api/signal_types.h"

namespace quantcore::data {

struct DataApi {
    std::function<std::shared_ptr<stKchartFetchData>(uint32_t, eTimePeriod_T, stDividedInfo_T, int64_t, int, bool,
                                                     bool)>
        fetchKchartData;
    std::function<std::shared_ptr<stKchartFetchData>(uint32_t, eTimePeriod_T, stDividedInfo_T, int64_t, int64_t,
                                                     bool, bool)>
        fetchKchartDataFromDB;
    std::function<std::shared_ptr<stQuoteExt>(uint32_t)> fetchQuoteData;
    std::function<std::shared_ptr<std::vector<double>>(std::vector<eTitleID_T>, uint32_t)> fetchFinancialData;
    std::function<std::shared_ptr<std::vector<stAllocate_T>>(uint32_t)> fetchAllocateData;
    std::function<std::shared_ptr<stCommodityFetchData>(unsigned)> fetchCommodityDataByMarketID;
    std::function<std::shared_ptr<stExchangeInfo>(uint16_t)> fetchExchangeInfo;
    // The market's status as the data service last heard it, with the
    // market's clock at that moment.
    std::function<std::shared_ptr<stMarketStatus_T>(uint16_t)> fetchMarketStatus;
    std::function<int(std::string, bool)> updateStaticData;
    std::function<void(uint32_t, eDataType_T, eTimePeriod_T)> attendDataAddRef;
    std::function<void(uint32_t, eDataType_T, eTimePeriod_T)> attendDataRelease;
    std::function<bool(uint32_t, eDataType_T, eTimePeriod_T)> attendDataCheckRef;
    std::function<boost::signals2::connection(eDataType_T, const DataArrivalSlot&)> attendDataPullRegister;
    std::function<std::shared_ptr<std::vector<stBlock>>(const wchar_t*)> fetchSubBlock;
    std::function<std::shared_ptr<std::vector<uint32_t>>(std::vector<uint32_t>)> fetchBlockCommodity;
    // Creates, renames, deletes or moves a block of the user's own.
    std::function<eModifyBlockTypeResult(uint32_t, std::wstring, eModifyBlockType, unsigned)> modifyBlock;
    std::function<std::shared_ptr<stUserIndexFile>(int)> getUserIndexFile;
    std::function<boost::signals2::connection(const UserIndexNoticeSlot&)> updateUserIndexNoticeRegister;
};

// The table in use.
const DataApi& dataApi();
// The table that calls Feedport.
DataApi feedportDataApi();
// A table that answers as a data service that does not reply: empty
// records, no subscriptions (hosts without a data service, tests).
DataApi offlineDataApi();
// Replaces the table in use.
void setDataApi(DataApi api);

}  // namespace quantcore::data
