// Exports: user indicators, indicator rankings and the cloud stock pool.

#include "feedgate/api/feedgate_api.h"
#include "feedgate/dataapi/never_null.h"
#include "feedgate/dataapi/service_start.h"
#include "feedgate/managers/index_data_mgr.h"

using feedgate::dataapi::EnsureDataService;
using feedgate::dataapi::NeverNull;

int UpdateUserIndex() {
    EnsureDataService();
    return CIndexDataMgr::Instance().UpdateUserIndex();
}

std::shared_ptr<stUserIndex> GetUserIndex(int index) {
    EnsureDataService();
    return NeverNull(CIndexDataMgr::Instance().GetUserIndex(index));
}

std::shared_ptr<stUserIndexFile> GetUserIndexFile(int index) {
    EnsureDataService();
    return NeverNull(CIndexDataMgr::Instance().GetUserIndexFile(index));
}

int UpdateCloudSelectStock() {
    EnsureDataService();
    return CIndexDataMgr::Instance().UpdateCloudSelectStock();
}

std::shared_ptr<stIndexRankingFetchData> FetchIndexRankingData(std::string name, int a, int b, int c) {
    EnsureDataService();
    return NeverNull(CIndexDataMgr::Instance().FetchIndexRankingData(std::move(name), a, b, c));
}

std::shared_ptr<stIndexRankingFetchData> FetchIndexRankingData(int a, int, int b, int c) {
    EnsureDataService();
    return NeverNull(CIndexDataMgr::Instance().FetchIndexRankingData(a, b, c));
}

// The ranking is refreshed by the indicator manager's own timer; the export
// only makes sure that the manager exists.
int UpdateIndexRankingData() {
    EnsureDataService();
    CIndexDataMgr::Instance();
    return 0;
}
