// Exports: the request option and the background tasks of the network IO.

#include "feedgate/api/feedgate_api.h"
#include "feedgate/dataapi/service_start.h"
#include "feedgate/netio/network_io_mgr.h"
#include "feedgate/netio/request_option.h"
#include "feedgate/store/static_data_mgr.h"

using feedgate::dataapi::EnsureDataService;

namespace {

// The task record of a URL fetch holds 1023 characters and a NUL; a longer
// URL is refused rather than fetched cut short.
constexpr std::size_t kMaxUrlLength = 1023;
// The task record of a history download counts its ids in 16 bits.
constexpr std::size_t kMaxDownloadIds = 65535;
constexpr int kUrlFetchTimeoutMs = 5000;

}  // namespace

void set_request_networkio_option(bool on) {
    EnsureDataService();
    SetRequestNetworkIOOption(on);
}

int FetchURLData(unsigned int value, std::string url, int mode) {
    EnsureDataService();
    if (url.empty() || mode < 1 || url.size() > kMaxUrlLength) return -1;
    return NetworkIOMgr::Instance()._network_io.RequestFetchURLData(url, kUrlFetchTimeoutMs, value);
}

int DownloadHisData(uint16_t market, std::vector<uint32_t> ids, int start, int end, eTimePeriod_T period) {
    EnsureDataService();
    if (ids.size() > kMaxDownloadIds) return -1;
    // A whole market goes on from the last month fetched before.
    if (ids.empty()) start = CStaticDataMgr::Instance().GetHisDataLastDate(market);
    return NetworkIOMgr::Instance()._network_io.RequestDownloadHisData(market, ids, start, end,
                                                                       static_cast<uint32_t>(period));
}

void CancelBackgroundTask(int task) {
    EnsureDataService();
    NetworkIOMgr::Instance()._network_io.CancelBackgroundTask(task);
}
