#pragma once
// DataService: the one owner of the data service's objects. It builds the
// neighbour services and the managers in dependency order (the static data
// first, the network IO manager last) and installs each as the object its
// class's Instance() returns; it destroys them in the reverse order, so a
// manager that saves at its end still finds the store it saves through.
//
// Start wires every service struct of the managers and channels in one
// place (WireDataService), installs the fault sink (the ".di.err" log) and
// builds the network IO manager, which signs in. Stop ends the network IO
// and its workers; the managers and their buffers stay until destruction.
//
// One DataService exists at a time: the process's own, built by the first
// data-API call, or one a test builds for itself (see Installed).
//
// Threads: construct, Start, Stop and destroy on one thread; Start happens
// before any other thread of the service runs, so the service structs are
// written before they are read and are read without a lock afterwards.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "feedgate/common/service_slot.h"
#include "feedgate/managers/http_transfer.h"
#include "feedgate/wire/channels/channel_services.h"

class CStaticDataMgr;
class CCommodityDataMgr;
class CIndexDataMgr;
class CQuoteDataMgr;
class CMinDataMgr;
class CDealDataMgr;
class CPriceStatDataMgr;
class CHistoryDataMgr;
class CMarketMonitorMgr;
class NetworkIOMgr;
struct ChartDataServices;
struct MarketMonitorServices;
namespace fgstore {
struct StoreServices;
}
namespace quotelist {
struct QuoteListServices;
}

class DataService {
public:
    // Builds the objects with their unwired defaults and installs them.
    DataService();
    // Stop, then the objects in the reverse order of their building.
    ~DataService();
    DataService(const DataService&) = delete;
    DataService& operator=(const DataService&) = delete;

    // The installed data service, or null.
    static DataService* Installed();

    // Wires every service struct and starts the network IO manager over
    // `channel` (the process's Wirelink and clock by default). A second call
    // does nothing.
    void Start();
    void Start(feedgate::channels::ChannelServices channel);
    // Ends the network IO manager (its channel threads and workers) and
    // takes the fault sink back. The managers keep their buffers.
    void Stop();
    // True from the end of Start to the beginning of Stop; any thread.
    bool Started() const { return _started.load(std::memory_order_acquire); }

    NetworkIOMgr& Network();

    // Names of the service entries still empty ("ChartDataServices.requestMin").
    // Empty after Start.
    std::vector<std::string> UnsetServiceEntries() const;

private:
    // Neighbour services first: the managers reach them from their
    // destructors.
    feedgate::OwnedServiceObject<fgstore::StoreServices> _store_services;
    feedgate::OwnedServiceObject<ChartDataServices> _chart_services;
    feedgate::OwnedServiceObject<MarketMonitorServices> _monitor_services;
    feedgate::OwnedServiceObject<quotelist::QuoteListServices> _quote_list_services;
    feedgate::OwnedServiceObject<fgtransfer::MarkReloadHandler> _mark_reload;
    // The managers, each after the ones it uses.
    feedgate::OwnedServiceObject<CStaticDataMgr> _statics;
    feedgate::OwnedServiceObject<CCommodityDataMgr> _commodities;
    feedgate::OwnedServiceObject<CIndexDataMgr> _indexes;
    feedgate::OwnedServiceObject<CQuoteDataMgr> _quotes;
    feedgate::OwnedServiceObject<CMinDataMgr> _minutes;
    feedgate::OwnedServiceObject<CDealDataMgr> _deals;
    feedgate::OwnedServiceObject<CPriceStatDataMgr> _price_stats;
    feedgate::OwnedServiceObject<CHistoryDataMgr> _history;
    feedgate::OwnedServiceObject<CMarketMonitorMgr> _monitor;
    // Built by Start, ended by Stop.
    std::unique_ptr<NetworkIOMgr> _network;
    std::atomic<bool> _started{false};
};

// Fills every entry of every service struct of `service` (the store's, the
// chart managers', the market monitor's, the quote lists', the quote and
// history managers', the reload handler) and points the requests at
// `network`'s pull channel.
void WireDataService(DataService& service, NetworkIOMgr& network);
// The store's part of it: the managers behind the store's entries.
void WireStoreServices(fgstore::StoreServices& services);
