#pragma once
// The market monitor's data source: it keeps the event request, fetches the
// events of the data service (data kind 11), merges what arrives with what
// is shown and tells the view.
//
// Threads: pull_Data / push_Data run on the data API's callback thread only
// as far as posting UM_MARKETMONITORPULL / PUSH to the host window, and so
// does a new day's notice (a pull that finds the day changed); the view
// hands them back on the UI thread, where everything else runs. One waiting
// message of each kind stands for every announcement before the UI thread
// takes it: its fetch reads all the data service holds by then, so the
// announcements a busy UI thread (a start) lets pile up cost one fetch.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "feedgate/api/chart_records.h"
#include "feedgate/api/enums.h"
#include "quotation_data.h"
#include "ui/types.h"

struct MarketMonitorCondition {
    std::uint16_t kind = 1;
    std::uint32_t block = 0;  // 0: every block
    bool filterByType = false;
    std::vector<std::uint8_t> types;
    std::uint64_t anchor = 30010101000000000ULL;  // after the newest event
    std::int32_t count = 0;   // > 0 from the anchor on, < 0 up to it
    bool localOnly = false;
};

class CMarketMonitorData {
public:
    explicit CMarketMonitorData(IDataCallback* callback);
    virtual ~CMarketMonitorData();
    CMarketMonitorData(const CMarketMonitorData&) = delete;
    CMarketMonitorData& operator=(const CMarketMonitorData&) = delete;

    virtual void ChangeCondition(const MarketMonitorCondition& condition);
    virtual void push_Data(const std::vector<std::uint32_t>& ids, eDataType_T, eTimePeriod_T, int, std::uint64_t,
                           std::uint64_t, int, unsigned);
    virtual void pull_Data(const std::vector<std::uint32_t>& ids, eDataType_T, eTimePeriod_T, int, std::uint64_t,
                           std::uint64_t, int, unsigned);
    virtual void ProcData(bool push, std::shared_ptr<stMarketMonitorFetchData> answer);
    // A market began a new trading day (the data service dropped its
    // events): the old day's events go, the newest of the new day come.
    void NewDay();

    // The shown record of that index; null past the shown ones.
    const stMarketMonitorEvent* GetRecord(int index) const;
    std::shared_ptr<const stMarketMonitorFetchData> Shown() const { return m_shown; }
    const MarketMonitorCondition& GetCondition() const { return m_condition; }
    void SetHostWnd(plat::Handle window) { m_hHost = window; }

private:
    std::shared_ptr<stMarketMonitorFetchData> fetch(bool localOnly) const;
    // Posts the pull (or push) message unless one already waits.
    void postToHost(bool push, std::uint32_t id);
    // On the UI thread, before the fetch: an announcement from now on posts again.
    void takePosted(bool push) { m_posted[push ? 1 : 0].store(false); }

    MarketMonitorCondition m_condition;
    plat::Handle m_hHost = 0;
    IDataCallback* m_pCallback;
    std::shared_ptr<stMarketMonitorFetchData> m_shown;
    boost::signals2::scoped_connection m_pull;
    boost::signals2::scoped_connection m_push;
    boost::signals2::scoped_connection m_notice;
    // Set on the callback thread by a new day's notice, taken on the UI thread.
    std::atomic<bool> m_newDay{false};
    // A pull and a push message posted and not yet taken on the UI thread.
    std::array<std::atomic<bool>, 2> m_posted{};
};
