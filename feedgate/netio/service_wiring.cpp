// Wiring of the data service: the pull channel's services and the data
// managers' request builders, attend checks and request option.

#include "datahelpers/qvtime.h"
#include "feedgate/managers/commodity_data_mgr.h"
#include "feedgate/managers/display_format.h"
#include "feedgate/managers/history_data_mgr.h"
#include "feedgate/managers/http_transfer.h"
#include "feedgate/managers/min_data_mgr.h"
#include "feedgate/managers/quote_data_mgr.h"
#include "feedgate/netio/dispatch_util.h"
#include "feedgate/netio/network_io_mgr.h"
#include "feedgate/netio/request_option.h"
#include "feedgate/store/static_data_mgr.h"
#include "qvutility.h"

#if __has_include("feedgate/managers/index_data_mgr.h")
#include "feedgate/managers/index_data_mgr.h"
#define NETIO_HAS_INDEX_MANAGER 1
#endif

namespace {

void installIndexServices() {
#ifdef NETIO_HAS_INDEX_MANAGER
    InstallIndexDataServices();
#endif
}

}  // namespace

namespace feedgate::netio {

void Trace(NetworkIO& io, const std::string& line) {
    const auto& level = io.Services().writeLogLevel;
    if (level && level() != 0) g_write_log(false, ".di.log", line);
}

}  // namespace feedgate::netio

MarketStatusJobs defaultMarketStatusJobs() {
    MarketStatusJobs jobs;
    jobs.checkCustomCommodityUpdate = [] { CStaticDataMgr::Instance().CheckCustomCommodityUpdate(true); };
#ifdef NETIO_HAS_INDEX_MANAGER
    jobs.updateIndexRanking = [] { CIndexDataMgr::Instance().UpdateIndexRankingData(); };
    jobs.updateCloud = [] {
        CIndexDataMgr::Instance().UpdateCloudSelectStock();
        CIndexDataMgr::Instance().RefreshUserIndexList();
    };
#endif
    return jobs;
}

feedgate::channels::ChannelServices DataServiceChannelServices() {
    auto s = feedgate::channels::defaultChannelServices();
    s.writeLogLevel = [] { return CStaticDataMgr::Instance().GetWriteLogLevel(); };
    s.idMarket = [](std::uint32_t id) { return GetMarketID(id); };
    return s;
}

void WireNetworkServices(NetworkIOMgr& mgr) {
    NetworkIO& io = mgr._network_io;

    QuoteMgrServices quotes = defaultQuoteMgrServices(&io);
    quotes.requestOption = RequestNetworkIOOption;
    CQuoteDataMgr::Instance().SetServices(std::move(quotes));

    ChartDataServices& charts = chartDataServices();
    bindChartRequests(charts, io);
    charts.requestOption = RequestNetworkIOOption;

    CHistoryDataMgr& history = CHistoryDataMgr::Instance();
    HistoryServices h = history.Services();
    UseNetworkIO(h, io);
    h.requestOption = RequestNetworkIOOption;
    NetworkIO* p = &io;
    h.attendCheckRef = [p](std::uint32_t id, std::int32_t kind, std::int32_t period) {
        return p->CheckAttendData(id, static_cast<std::uint32_t>(kind), static_cast<std::uint32_t>(period));
    };
    history.SetServices(std::move(h));

    InstallCommodityDataServices();
    InstallDisplayFormatServices();
    fgtransfer::SetMarkReloadHandler([](std::uint16_t market, std::int32_t period, const std::vector<std::uint32_t>& ids) {
        CHistoryDataMgr::Instance().MarkReload(market, period, ids);
    });
    installIndexServices();
}
