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
    // Each service struct names its entries in its own table, so an entry
    // added to a struct is checked here without a word of this function.
    std::vector<std::string> unset;
    using plat::hooks::appendUnset;
    appendUnset(*_store_services, "StoreServices.", unset);
    appendUnset(*_chart_services, "ChartDataServices.", unset);
    appendUnset(*_monitor_services, "MarketMonitorServices.", unset);
    appendUnset(*_quote_list_services, "QuoteListServices.", unset);
    appendUnset(_quotes->Services(), "QuoteMgrServices.", unset);
    appendUnset(_history->Services(), "HistoryServices.", unset);
    if (!*_mark_reload) unset.emplace_back("MarkReloadHandler");
    if (!_network) {
        unset.emplace_back("NetworkIOMgr");
    } else {
        appendUnset(_network->_network_io.Services(), "ChannelServices.", unset);
        appendUnset(_network->StatusJobs(), "MarketStatusJobs.", unset);
        appendUnset(_network->HistoryDownloadServices(), "HisDownloadServices.", unset);
    }
    return unset;
}
