#pragma once
// One window of a goods' ticks, kept from the data API (ticks). The window
// normally follows the newest ticks and can be paged back and forth; it is
// refetched when its size changes, the user pages or new ticks arrive
// (45425 to the host window, wParam 0 pull or 1 push, lParam the goods id),
// and when a market begins a new trading day, which drops the old day's.
//
// Threads: the three slots run on the data API's callback thread (the pull
// slot and the event slot set the fetch-allowed flag and count arrivals,
// both atomic, and the slots post); everything else runs on the UI thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "feedgate/api/chart_records.h"
#include "feedgate/api/enums.h"
#include "panelmanager/qvcontent.h"
#include "ui/types.h"

// 3001-01-01 00:00:00 at UTC+8: the anchor that stands for the newest ticks.
inline constexpr std::int64_t kNewestTickAnchor = 32535187200;

class CTimeTradeData {
public:
    explicit CTimeTradeData(plat::Handle host);
    virtual ~CTimeTradeData();
    CTimeTradeData(const CTimeTradeData&) = delete;
    CTimeTradeData& operator=(const CTimeTradeData&) = delete;

    void set_StockId(const link_message_info& info);
    // True when the window fetched holds at least one tick.
    bool fetch_Data(bool local_only);
    void move_Page(int step, int page);
    void fill_Page();
    std::shared_ptr<stDealchartFetchData> get_Result(int& count) const;
    void set_Page(int page) { m_page = page; }

    virtual void on_PullData(const std::vector<std::uint32_t>& ids);
    virtual void on_PushData(const std::vector<std::uint32_t>& ids);
    virtual void on_FetchEvent(const std::vector<std::uint32_t>& ids, eDataType_T type, eTimePeriod_T period,
                               unsigned value, eEventNoticeType_T kind);

    std::uint32_t goods_Id() const { return m_stockId; }
    bool following() const { return m_follow; }
    bool fetch_Allowed() const { return m_fetchAllowed; }
    std::int64_t anchor() const { return m_anchor; }
    bool before() const { return m_before; }
    int last_Count() const { return m_lastCount; }
    int volume_Unit() const { return m_volumeUnit; }
    int digits() const { return m_digits; }

private:
    plat::Handle m_host;
    std::uint32_t m_stockId = 0xFFFFFFFFu;
    int m_page = 0;
    std::int64_t m_anchor = kNewestTickAnchor;
    int m_lastCount = 0;
    bool m_before = true;
    std::shared_ptr<stDealchartFetchData> m_window;
    bool m_follow = true;
    int m_volumeUnit = 100;
    int m_digits = 2;
    std::atomic<bool> m_fetchAllowed{true};
    std::atomic<unsigned> m_arrivals{0};  // pulls and fetch events so far
    boost::signals2::connection m_pull;
    boost::signals2::connection m_push;
    boost::signals2::connection m_event;
    boost::signals2::connection m_notice;
    // The goods shown, for the callback thread's posts.
    std::atomic<std::uint32_t> m_postedGoods{0xFFFFFFFFu};
    // A market began a new trading day: the next fetch follows the newest
    // ticks again (the old day's are gone from the data API).
    std::atomic<bool> m_newDay{false};
};
