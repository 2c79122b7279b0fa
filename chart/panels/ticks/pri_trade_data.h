#pragma once
// The day's price statistics of one goods: every traded price with the
// volume traded at it on the sell and the buy side. Asks the data API
// (price statistics) and tells the host window when new statistics arrived
// (45424, wParam 0 pull or 1 push, lParam the goods id).
//
// Threads: the pull and push slots run on the data API's callback thread
// and only post; everything else runs on the UI thread.

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "feedgate/api/chart_records.h"
#include "feedgate/api/enums.h"
#include "panelmanager/qvcontent.h"
#include "ui/types.h"

struct stPriceLevel {
    std::uint32_t price = 0;
    std::int64_t buy = 0;   // the level's total volume less its sell volume
    std::int64_t sell = 0;
    std::int64_t volume() const { return buy + sell; }
};

class CPriTradeData {
public:
    explicit CPriTradeData(plat::Handle host);
    virtual ~CPriTradeData();
    CPriTradeData(const CPriTradeData&) = delete;
    CPriTradeData& operator=(const CPriTradeData&) = delete;

    // Moves the attention to the goods when it changed; refetches in every case.
    void set_StockId(const link_message_info& info);
    void fetch_Data(bool local_only);
    // The levels when the held count matches them, else null; count := held count.
    const stPriceLevel* get_Records(int& count) const;

    virtual void on_PullData(const std::vector<std::uint32_t>& ids, eDataType_T type, eTimePeriod_T period);
    virtual void on_PushData(const std::vector<std::uint32_t>& ids, eDataType_T type, eTimePeriod_T period);

    std::uint32_t goods_Id() const { return m_stockId; }
    std::int64_t total_Volume() const { return m_totalVolume; }
    int latest_Row() const { return m_latestRow; }
    std::uint32_t reference_Price() const { return m_refPrice; }
    int volume_Unit() const { return m_volumeUnit; }
    int digits() const { return m_digits; }

private:
    void post_Arrival(const std::vector<std::uint32_t>& ids, int kind) const;

    plat::Handle m_host;
    std::uint32_t m_stockId = 0xFFFFFFFFu;
    int m_count = 0;
    std::int64_t m_totalVolume = 0;
    std::vector<stPriceLevel> m_levels;
    int m_latestRow = 0;
    std::uint32_t m_refPrice = 0;
    std::shared_ptr<stPriceStatchartFetchData> m_answer;
    int m_volumeUnit = 100;
    int m_digits = 2;
    boost::signals2::connection m_pull;
    boost::signals2::connection m_push;
};
