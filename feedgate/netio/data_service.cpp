#include "feedgate/netio/data_service.h"

#include "feedgate/api/fault_report.h"
#include "feedgate/managers/commodity_data_mgr.h"
#include "feedgate/managers/deal_data_mgr.h"
#include "feedgate/managers/history_data_mgr.h"
#include "feedgate/managers/index_data_mgr.h"
#include "feedgate/managers/market_monitor_mgr.h"
#include "feedgate/managers/min_data_mgr.h"
#include "feedgate/managers/pricestat_data_mgr.h"
#include "feedgate/managers/quote_data_mgr.h"
#include "feedgate/managers/quote_list.h"
#include "feedgate/netio/history_download.h"
#include "feedgate/netio/network_io_mgr.h"
#include "feedgate/store/static_data_mgr.h"
#include "feedgate/store/static_services.h"
#include "qvutility.h"

DataService::DataService() {
    feedgate::ServiceSlot<DataService>::Install(this);
    // The unwired defaults: each struct's own stand-ins, until Start wires
    // the real neighbours.
    fgstore::resetStoreServices();
    resetChartDataServices();
    resetMarketMonitorServices();
    quotelist::SetQuoteListServices(quotelist::defaultQuoteListServices());
}

DataService::~DataService() {
    Stop();
    feedgate::ServiceSlot<DataService>::Install(nullptr);
}

DataService* DataService::Installed() { return feedgate::ServiceSlot<DataService>::Find(); }

void DataService::Start() { Start(DataServiceChannelServices()); }

void DataService::Start(feedgate::channels::ChannelServices channel) {
    if (_network) return;
    fgapi::setFaultSink([](const std::string& line) { g_write_log(true, ".di.err", line + "\r\n"); });
    auto network = std::make_unique<NetworkIOMgr>(std::move(channel));
    WireDataService(*this, *network);
    _network = std::move(network);
    feedgate::ServiceSlot<NetworkIOMgr>::Install(_network.get());
    // Sign in at start-up rather than with the first request: a request
    // sent before the sign-in completes waits for its resend.
    _network->_network_io.Open();
    _started.store(true, std::memory_order_release);
}

void DataService::Stop() {
    if (!_network) return;
    _started.store(false, std::memory_order_release);
    // The channel threads end with the manager; until then the requests
    // still point at its channel.
    _network->WaitForBackgroundJobs();
    _network.reset();
    feedgate::ServiceSlot<NetworkIOMgr>::Install(nullptr);
    // Requests made from now on go nowhere rather than to a freed channel.
    resetChartDataServices();
    _quotes->SetServices(defaultQuoteMgrServices());
    _history->SetServices(defaultHistoryServices());
    fgapi::setFaultSink({});
}

NetworkIOMgr& DataService::Network() { return feedgate::ServiceSlot<NetworkIOMgr>::Get(); }

std::vector<std::string> DataService::UnsetServiceEntries() const {
    std::vector<std::string> unset;
    const auto check = [&unset](const char* name, const auto& entry) {
        if (!entry) unset.emplace_back(name);
    };
    // Each entry is named as "<struct>.<entry>" in the report.
#define TALVOR_ENTRY(object, type, field) check(#type "." #field, (object).field)
    const fgstore::StoreServices& store = *_store_services;
    TALVOR_ENTRY(store, StoreServices, loadStaticData);
    TALVOR_ENTRY(store, StoreServices, setCustomFlag);
    TALVOR_ENTRY(store, StoreServices, fetchCommodityData);
    TALVOR_ENTRY(store, StoreServices, fetchQuoteData);
    TALVOR_ENTRY(store, StoreServices, quoteTitleValue);
    TALVOR_ENTRY(store, StoreServices, formatString);
    TALVOR_ENTRY(store, StoreServices, getIndexList);
    TALVOR_ENTRY(store, StoreServices, getCloudPoolSize);
    TALVOR_ENTRY(store, StoreServices, getCloudPoolStocks);
    TALVOR_ENTRY(store, StoreServices, ensureIndexManager);
    TALVOR_ENTRY(store, StoreServices, getURLData);
    TALVOR_ENTRY(store, StoreServices, postURLData);

    const ChartDataServices& charts = *_chart_services;
    TALVOR_ENTRY(charts, ChartDataServices, requestOption);
    TALVOR_ENTRY(charts, ChartDataServices, fetchCommodity);
    TALVOR_ENTRY(charts, ChartDataServices, fetchExchange);
    TALVOR_ENTRY(charts, ChartDataServices, marketStatus);
    TALVOR_ENTRY(charts, ChartDataServices, writeLogLevel);
    TALVOR_ENTRY(charts, ChartDataServices, checkAttend);
    TALVOR_ENTRY(charts, ChartDataServices, now);
    TALVOR_ENTRY(charts, ChartDataServices, requestMin);
    TALVOR_ENTRY(charts, ChartDataServices, requestMinPush);
    TALVOR_ENTRY(charts, ChartDataServices, requestHisMin);
    TALVOR_ENTRY(charts, ChartDataServices, requestDeal);
    TALVOR_ENTRY(charts, ChartDataServices, requestDealPush);
    TALVOR_ENTRY(charts, ChartDataServices, requestPriceStat);
    TALVOR_ENTRY(charts, ChartDataServices, requestMarketMonitor);

    const MarketMonitorServices& monitor = *_monitor_services;
    TALVOR_ENTRY(monitor, MarketMonitorServices, eventName);
    TALVOR_ENTRY(monitor, MarketMonitorServices, blockMember);
    TALVOR_ENTRY(monitor, MarketMonitorServices, fetchCommodities);

    const quotelist::QuoteListServices& lists = *_quote_list_services;
    TALVOR_ENTRY(lists, QuoteListServices, fetchTitle);
    TALVOR_ENTRY(lists, QuoteListServices, userName);
    TALVOR_ENTRY(lists, QuoteListServices, blockMembers);
    TALVOR_ENTRY(lists, QuoteListServices, cloudBlockName);
    TALVOR_ENTRY(lists, QuoteListServices, dynamicDb);
    TALVOR_ENTRY(lists, QuoteListServices, memoryDb);
    TALVOR_ENTRY(lists, QuoteListServices, debugLog);

    const QuoteMgrServices& quotes = _quotes->Services();
    TALVOR_ENTRY(quotes, QuoteMgrServices, fetchCommodity);
    TALVOR_ENTRY(quotes, QuoteMgrServices, fetchExchange);
    TALVOR_ENTRY(quotes, QuoteMgrServices, marketOf);
    TALVOR_ENTRY(quotes, QuoteMgrServices, memoryDb);
    TALVOR_ENTRY(quotes, QuoteMgrServices, requestOption);
    TALVOR_ENTRY(quotes, QuoteMgrServices, quoteTitleValue);
    TALVOR_ENTRY(quotes, QuoteMgrServices, formatString);
    TALVOR_ENTRY(quotes, QuoteMgrServices, requestQuote);
    TALVOR_ENTRY(quotes, QuoteMgrServices, requestQuotePush);
    TALVOR_ENTRY(quotes, QuoteMgrServices, requestQuoteSort);
    TALVOR_ENTRY(quotes, QuoteMgrServices, requestShortQuoteSort);
    TALVOR_ENTRY(quotes, QuoteMgrServices, requestFullSort);
    TALVOR_ENTRY(quotes, QuoteMgrServices, fetchTitles);
    TALVOR_ENTRY(quotes, QuoteMgrServices, buildQuoteListData);
    TALVOR_ENTRY(quotes, QuoteMgrServices, fillCommodityCells);
    TALVOR_ENTRY(quotes, QuoteMgrServices, memberFlags);
    TALVOR_ENTRY(quotes, QuoteMgrServices, modifyBlock);
    TALVOR_ENTRY(quotes, QuoteMgrServices, now);

    const HistoryServices& history = _history->Services();
    TALVOR_ENTRY(history, HistoryServices, fetchCommodity);
    TALVOR_ENTRY(history, HistoryServices, fetchAllocate);
    TALVOR_ENTRY(history, HistoryServices, requestOption);
    TALVOR_ENTRY(history, HistoryServices, requestHistory);
    TALVOR_ENTRY(history, HistoryServices, requestHistoryPush);
    TALVOR_ENTRY(history, HistoryServices, attendCheckRef);
    TALVOR_ENTRY(history, HistoryServices, now);
    TALVOR_ENTRY(history, HistoryServices, writeLogLevel);

    const fgtransfer::MarkReloadHandler& reload = *_mark_reload;
    check("MarkReloadHandler", reload);

    if (!_network) {
        unset.emplace_back("NetworkIOMgr");
    } else {
        const feedgate::channels::ChannelServices& channel = _network->_network_io.Services();
        TALVOR_ENTRY(channel, ChannelServices, now);
        TALVOR_ENTRY(channel, ChannelServices, writeLogLevel);
        TALVOR_ENTRY(channel, ChannelServices, idMarket);
        TALVOR_ENTRY(channel, ChannelServices, getURLData);
        TALVOR_ENTRY(channel, ChannelServices, transport.start);
        TALVOR_ENTRY(channel, ChannelServices, transport.stop);
        TALVOR_ENTRY(channel, ChannelServices, transport.send);
        TALVOR_ENTRY(channel, ChannelServices, transport.registerReceiver);

        const MarketStatusJobs jobs = _network->StatusJobs();
        TALVOR_ENTRY(jobs, MarketStatusJobs, checkCustomCommodityUpdate);
        TALVOR_ENTRY(jobs, MarketStatusJobs, updateIndexRanking);
        TALVOR_ENTRY(jobs, MarketStatusJobs, updateCloud);

        const HisDownloadServices download = _network->HistoryDownloadServices();
        TALVOR_ENTRY(download, HisDownloadServices, downloadRoot);
        TALVOR_ENTRY(download, HisDownloadServices, baseUrl);
        TALVOR_ENTRY(download, HisDownloadServices, getURLFile);
        TALVOR_ENTRY(download, HisDownloadServices, now);
        TALVOR_ENTRY(download, HisDownloadServices, setHisDataLastDate);
        TALVOR_ENTRY(download, HisDownloadServices, notifyDownloaded);
        TALVOR_ENTRY(download, HisDownloadServices, commodityCode);
        TALVOR_ENTRY(download, HisDownloadServices, historyDb);
    }
#undef TALVOR_ENTRY
    return unset;
}
