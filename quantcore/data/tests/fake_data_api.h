#pragma once
// A recording stand-in for the data service: answers from the maps a test
// fills and counts the calls. Installed for one test and removed after it.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "quantcore/data/data_api.h"

namespace qdata_test {

struct FakeDataService {
    std::vector<stCommodity> commodities;
    std::map<uint16_t, stExchangeInfo> exchanges;
    std::map<std::wstring, std::vector<stBlock>> sub_blocks;  // by block number
    std::map<uint32_t, std::vector<uint32_t>> members;       // by block id
    std::map<uint32_t, stQuoteExt> quotes;
    std::map<uint32_t, std::vector<double>> finance;  // one value per FINANCE column asked
    std::map<uint32_t, std::vector<stAllocate_T>> allocations;
    std::map<int, stUserIndexFile> user_lists;

    // Calls, by name; the K-line requests as (id, period, mode, time, count).
    std::map<std::string, int> calls;
    struct KRequest {
        uint32_t id;
        eTimePeriod_T period;
        int mode;
        int64_t time;
        int count;
    };
    std::vector<KRequest> k_requests;
    std::vector<std::pair<uint32_t, eTimePeriod_T>> refs;  // held subscriptions
    std::vector<std::string> static_updates;
    DataArrivalSlot pull;
    UserIndexNoticeSlot notice;
    std::map<uint32_t, std::vector<stHistory_T>> bars;

    mutable std::mutex lock;
    int count(const std::string& name) const;
    quantcore::data::DataApi api();
};

// Installs a service for the scope, and the offline table afterwards.
class ScopedDataService {
public:
    explicit ScopedDataService(FakeDataService& service) { quantcore::data::setDataApi(service.api()); }
    ~ScopedDataService() { quantcore::data::setDataApi(quantcore::data::offlineDataApi()); }
};

stCommodity commodity(uint32_t id, const std::wstring& code, const std::wstring& name, uint16_t exchange, int type,
                      int status = 1, uint32_t scale = 100);
stBlock block(uint32_t id, const std::wstring& name, uint32_t count = 0);

}  // namespace qdata_test
