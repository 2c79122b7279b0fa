// Wiring of the data service: every service struct of the managers and
// channels is filled here, in one place, when the service starts.

#include <set>

#include "datahelpers/qvtime.h"
#include "datahelpers/titlevalue.h"
#include "feedgate/managers/commodity_data_mgr.h"
#include "feedgate/managers/display_format.h"
#include "feedgate/managers/history_data_mgr.h"
#include "feedgate/managers/http_transfer.h"
#include "feedgate/managers/index_data_mgr.h"
#include "feedgate/managers/market_monitor_mgr.h"
#include "feedgate/managers/min_data_mgr.h"
#include "feedgate/managers/quote_data_mgr.h"
#include "feedgate/managers/quote_list.h"
#include "feedgate/netio/data_service.h"
#include "feedgate/netio/dispatch_util.h"
#include "feedgate/netio/network_io_mgr.h"
#include "feedgate/netio/request_option.h"
#include "feedgate/store/static_data_mgr.h"
#include "feedgate/store/static_services.h"
#include "qvutility.h"

namespace feedgate::netio {

// The callback is tested before it is called, so a service with no writeLogLevel entry writes no
// trace, and neither does one whose level is 0.
void Trace(NetworkIO& io, const std::string& line) {
    const auto& level = io.Services().writeLogLevel;
    if (level && level() != 0) g_write_log(false, ".di.log", line);
}

}  // namespace feedgate::netio

// The jobs capture nothing: each looks up its manager when it runs, not when it is put together
// here. They have to tolerate running on a thread other than the one that dispatches answers.
MarketStatusJobs defaultMarketStatusJobs() {
    MarketStatusJobs jobs;
    jobs.checkCustomCommodityUpdate = [] { CStaticDataMgr::Instance().CheckCustomCommodityUpdate(true); };
    jobs.updateIndexRanking = [] { CIndexDataMgr::Instance().UpdateIndexRankingData(); };
    // Both refreshes sit in one job, so they fall due together and the user's index list is
    // refreshed after the cloud selection.
    jobs.updateCloud = [] {
        CIndexDataMgr::Instance().UpdateCloudSelectStock();
        CIndexDataMgr::Instance().RefreshUserIndexList();
    };
    return jobs;
}

// Starts from the channel defaults and replaces two entries; the others stay as
// defaultChannelServices set them.
feedgate::channels::ChannelServices DataServiceChannelServices() {
    auto s = feedgate::channels::defaultChannelServices();
    s.writeLogLevel = [] { return CStaticDataMgr::Instance().GetWriteLogLevel(); };
    s.idMarket = [](std::uint32_t id) { return GetMarketID(id); };
    return s;
}

// Fills the caller's struct in place with lambdas that reach the managers, so the store code can
// call them through this table. An entry not assigned here keeps the value it had on entry.
void WireStoreServices(fgstore::StoreServices& s) {
    s.loadStaticData = [] {
        CStaticDataMgr::Instance().LoadTitleTable();
        CStaticDataMgr::Instance().LoadExchangeInfo();
        CCommodityDataMgr::Instance().LoadCommodityData();
    };
    // The flag becomes the number SetCustomCommodity takes: true gives 1, false gives 0, applied
    // to the whole set of ids.
    s.setCustomFlag = [](bool flag, std::set<std::uint32_t> ids) {
        CCommodityDataMgr::Instance().SetCustomCommodity(flag ? 1 : 0, ids);
    };
    s.fetchCommodityData = [](std::uint32_t id) { return CCommodityDataMgr::Instance().FetchCommodityData(id); };
    s.fetchQuoteData = [](std::uint32_t id) { return CQuoteDataMgr::Instance().FetchQuote(id); };
    s.quoteTitleValue = [](const stQuoteExt& quote, int column) { return GetQuoteTitleValue(quote, column); };
    s.formatString = [](double value, std::int32_t type, std::int32_t format, std::uint32_t scale,
                        std::int32_t title) { return FormatString(value, type, format, scale, title); };
    // Copies only name and class of each item into entries of the store's own type, so the caller
    // holds nothing of the manager's list. An empty list gives an empty vector.
    s.getIndexList = [](unsigned n) {
        std::vector<fgstore::IndexListEntry> entries;
        const auto list = CIndexDataMgr::Instance().GetIndexList(n);
        for (const auto& item : list->items) entries.push_back({item.indexname, item.indexclass});
        return entries;
    };
    s.getCloudPoolSize = [](const std::string& name) { return CIndexDataMgr::Instance().GetCloudPoolSize(name); };
    // The lambda returns by value, so the caller gets its own copy of the pool and later changes
    // to the manager's data do not show in it.
    s.getCloudPoolStocks = [](const std::string& name) {
        return *CIndexDataMgr::Instance().GetCloudPoolStocks(name);
    };
    // Called for its effect alone: the returned reference is dropped.
    s.ensureIndexManager = [] { CIndexDataMgr::Instance(); };
    // getURLData and postURLData: the HTTP helpers, as set by default.
}

namespace {

// requestOption is assigned after the binding, so whatever bindChartRequests fills in cannot
// replace it.
void wireCharts(ChartDataServices& charts, NetworkIO& io) {
    bindChartRequests(charts, io);
    charts.requestOption = RequestNetworkIOOption;
}

// The struct is completed as a local and then moved into the manager in one call, so SetServices
// receives it with requestOption already in place.
void wireQuotes(NetworkIO& io) {
    QuoteMgrServices quotes = defaultQuoteMgrServices(&io);
    quotes.requestOption = RequestNetworkIOOption;
    CQuoteDataMgr::Instance().SetServices(std::move(quotes));
}

// Order matters: the defaults come first, UseNetworkIO then adjusts them for this io, and the
// entries assigned below override both. SetServices comes last because it moves the struct away.
void wireHistory(NetworkIO& io) {
    CHistoryDataMgr& history = CHistoryDataMgr::Instance();
    HistoryServices h = defaultHistoryServices();
    UseNetworkIO(h, io);
    h.requestOption = RequestNetworkIOOption;
    // The lambda below stores this pointer, so the NetworkIO must live as long as the history
    // manager may call attendCheckRef.
    NetworkIO* p = &io;
    h.attendCheckRef = [p](std::uint32_t id, std::int32_t kind, std::int32_t period) {
        return p->CheckAttendData(id, static_cast<std::uint32_t>(kind), static_cast<std::uint32_t>(period));
    };
    h.writeLogLevel = [] { return CStaticDataMgr::Instance().GetWriteLogLevel(); };
    history.SetServices(std::move(h));
}

}  // namespace

// Hands the same NetworkIO to charts, quotes and history, so their requests all go out through one
// channel. The first parameter is unnamed because nothing here reads it.
void WireDataService(DataService&, NetworkIOMgr& network) {
    NetworkIO& io = network._network_io;
    WireStoreServices(fgstore::storeServices());
    wireCharts(chartDataServices(), io);
    resetMarketMonitorServices();
    quotelist::SetQuoteListServices(quotelist::defaultQuoteListServices());
    wireQuotes(io);
    wireHistory(io);
    fgtransfer::SetMarkReloadHandler([](std::uint16_t market, std::int32_t period, const std::vector<std::uint32_t>& ids) {
        CHistoryDataMgr::Instance().MarkReload(market, period, ids);
    });
}

// Dereferences the installed service, so a DataService must be installed before this runs.
void WireNetworkServices(NetworkIOMgr& mgr) { WireDataService(*DataService::Installed(), mgr); }
