#pragma once
// NetworkIOMgr: the process-wide hub of the data service's network layer.
// It owns the pull channel (with its push channel and request workers) and
// the history download worker, turns every answer and pushed frame into a
// data-manager update and a pull or push signal (response dispatch), turns
// internal completions and failures into event notices, and offers the
// fetch-data event-notice signal to the data API.
//
// Threads and locks: the handlers run on the channel threads that raise the
// channel's signals. OnClientInternalData and both dispatchers hold
// g_criticalsection for their whole work, so answers are applied one at a
// time and never during a data-API call; the purge and market-clear state
// is touched only inside it. The web and database work that a market-status
// answer starts runs on the manager's background worker, outside that lock.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <boost/signals2/signal.hpp>

#include "feedgate/api/signal_types.h"
#include "feedgate/wire/channels/network_io.h"
#include "platform/system/hook_table.h"

class BackgroundJobs;
struct HisDownloadServices;

// The refreshes that market-status answers drive. Defaults: the static
// data manager's custom-commodity synchronisation and the indicator
// manager's ranking, cloud-pool and user-indicator refreshes.
struct MarketStatusJobs {
    std::function<void()> checkCustomCommodityUpdate;  // every market-status answer
    std::function<void()> updateIndexRanking;          // at most every 7200 s
    std::function<void()> updateCloud;                 // at most every 600 s: cloud pool, then user indicators
    // Who fills each entry, for the data service's list of empty ones.
    template <class Visit>
    static constexpr void forEachMember(Visit&& visit) {
        using enum plat::hooks::Filler;
        visit("checkCustomCommodityUpdate", &MarketStatusJobs::checkCustomCommodityUpdate, root);
        visit("updateIndexRanking", &MarketStatusJobs::updateIndexRanking, root);
        visit("updateCloud", &MarketStatusJobs::updateCloud, root);
    }
};
static_assert(plat::hooks::namesEveryMember<MarketStatusJobs>());
MarketStatusJobs defaultMarketStatusJobs();

class NetworkIOMgr {
public:
    using FetchDataNoticeSignal = boost::signals2::signal<FetchDataNoticeSignature>;

    // The running data service's manager (DataService::Start builds it).
    static NetworkIOMgr& Instance();

    // A manager over a pull channel with the given services; the channel's
    // clock is also the manager's clock. Nothing is wired to the data
    // managers (see WireDataService).
    explicit NetworkIOMgr(feedgate::channels::ChannelServices services);
    virtual ~NetworkIOMgr();
    NetworkIOMgr(const NetworkIOMgr&) = delete;
    NetworkIOMgr& operator=(const NetworkIOMgr&) = delete;

    // The pull channel, public to the data API and the data managers.
    NetworkIO _network_io;

    boost::signals2::connection FetchDataEventNoticeRegister(const FetchDataNoticeSlot& slot);

    // ---- Handlers of the pull channel's signals ---------------------------
    void OnLogin(const std::string& text, const stFrameHeader_T* req_header, const std::uint8_t* req_body,
                 std::int32_t req_length, const stFrameHeader_T* header, const std::uint8_t* body,
                 std::int32_t length);
    void OnPull(const std::string& text, const stFrameHeader_T* req_header, const std::uint8_t* req_body,
                std::int32_t req_length, const stFrameHeader_T* header, const std::uint8_t* body, std::int32_t length);
    void OnPush(const std::string& text, const stFrameHeader_T* req_header, const std::uint8_t* req_body,
                std::int32_t req_length, const stFrameHeader_T* header, const std::uint8_t* body, std::int32_t length);
    void OnClientInternalData(const std::string& text, const stFrameHeader_T* header, const std::uint8_t* body,
                              std::int32_t length, eComProtoType_T proto, std::int32_t kind);
    // One raise of the fetch-data event-notice signal for a failed or
    // notified request.
    void NotifyFetchData(const std::string& text, const stFrameHeader_T& header, const std::uint8_t* body,
                         std::int32_t length, std::int32_t kind);

    // ---- Response dispatch (response_dispatch.cpp) ------------------------
    // The request parts are null for unsolicited frames. Every length is
    // checked before a record is read; a short frame is dropped.
    void DispatchResponse(const stFrameHeader_T* req_header, const std::uint8_t* req_body, std::int32_t req_length,
                          const std::string& text, const stFrameHeader_T* header, const std::uint8_t* body,
                          std::int32_t length, bool from_push);
    void DispatchRealPush(const stFrameHeader_T& header, const std::uint8_t* body, const std::string& text,
                          const std::uint8_t* req_body, std::int32_t req_length, std::int32_t length, bool from_push);
    void PurgeIdleBuffers();
    void ClearMarketData(std::uint16_t market);
    // The market-status answer's steps: the refreshes it drives, then each
    // market's status and the market clear of a new trading day.
    void MarketStatusSteps(const std::uint8_t* body, std::int32_t length, std::uint16_t record_number);

    // ---- For hosts and tests ------------------------------------------------
    void SetMarketStatusJobs(MarketStatusJobs jobs);
    MarketStatusJobs StatusJobs();
    // Returns when the background worker has nothing waiting or running.
    void WaitForBackgroundJobs();
    // Passes of the workers so far, for tests that wait for passes rather
    // than for time: idle-buffer purges, background refresh jobs, history
    // download requests served.
    std::uint64_t PurgePasses() const { return _purge_passes.load(); }
    std::uint64_t BackgroundPasses();
    std::uint64_t DownloadPasses();
    // The history download worker's services (replaced before a download).
    void SetHistoryDownloadServices(HisDownloadServices services);
    HisDownloadServices HistoryDownloadServices();

private:
    std::int64_t Now() const { return _network_io.Services().now(); }

    std::int64_t _last_purge = 0;
    std::atomic<std::uint64_t> _purge_passes{0};
    std::map<std::uint16_t, std::uint32_t> _market_clear_days;
    std::int64_t _last_ranking = 0;
    std::int64_t _last_cloud = 0;
    boost::signals2::connection _login_connection, _response_connection, _push_connection, _notice_connection;
    FetchDataNoticeSignal _fetch_data_notice;

    MarketStatusJobs _jobs;
    std::unique_ptr<BackgroundJobs> _background;
    std::unique_ptr<NetworkIO::CommonRequestTast> _history_task;
};

// The pull channel services of the running data service: Wirelink, the
// clock, the static data manager's write-log level and the market lookup.
feedgate::channels::ChannelServices DataServiceChannelServices();
