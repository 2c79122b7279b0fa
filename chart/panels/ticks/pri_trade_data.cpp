/*
 * Keeps the price levels of one goods as a copy split into buy and sell, ready for the view to
 * read. A change of goods moves the attention from the old id to the new one and fetches. Arrivals
 * on the slots touch none of the held data: they post to the host window, whose handler in
 * CPriTrade then calls fetch_Data.
 */
#include "pri_trade_data.h"

#include "chart_data_api.h"
#include "graph_basic_data.h"
#include "tick_data_api.h"
#include "tick_goods.h"
#include "ui/message.h"

CPriTradeData::CPriTradeData(plat::Handle host) : m_host(host) {
    const ChartDataApi& api = chartDataApi();
    // Both slots capture this, so the destructor has to disconnect them before the object goes.
    // Without a register function the connection stays empty, and disconnecting an empty one does
    // nothing.
    if (api.pullRegister)
        m_pull = api.pullRegister(DATATYPE_PRICESTAT, [this](const std::vector<std::uint32_t>& ids, eDataType_T type,
                                                             eTimePeriod_T period, int, std::uint64_t, std::uint64_t,
                                                             int, unsigned) { on_PullData(ids, type, period); });
    if (api.pushRegister)
        m_push = api.pushRegister(DATATYPE_PRICESTAT, [this](const std::vector<std::uint32_t>& ids, eDataType_T type,
                                                             eTimePeriod_T period, int, std::uint64_t, std::uint64_t,
                                                             int, unsigned) { on_PushData(ids, type, period); });
}

CPriTradeData::~CPriTradeData() {
    {
        // The slots run under this lock: once it is held no slot is running,
        // and after the disconnects none will start.
        ChartSignalLock lock;
        // Gives back the attention taken in set_StockId; an id still at 0xFFFFFFFF means none was
        // taken.
        if (m_stockId != 0xFFFFFFFFu && chartDataApi().attendRelease)
            chartDataApi().attendRelease(m_stockId, DATATYPE_PRICESTAT, PERIOD_NONE);
        m_pull.disconnect();
        m_push.disconnect();
    }
    m_answer.reset();
    m_levels.clear();
}

void CPriTradeData::set_StockId(const link_message_info& info) {
    if (info.goods_id != m_stockId) {
        const ChartDataApi& api = chartDataApi();
        if (m_stockId != 0xFFFFFFFFu && api.attendRelease) api.attendRelease(m_stockId, DATATYPE_PRICESTAT, PERIOD_NONE);
        if (api.attendAddRef) api.attendAddRef(info.goods_id, DATATYPE_PRICESTAT, PERIOD_NONE);
        m_stockId = info.goods_id;
        const std::shared_ptr<stCommodity> goods = api.fetchCommodity ? api.fetchCommodity(m_stockId) : nullptr;
        m_volumeUnit = CGraphBasicData::get_CommodityVolumeUnit(goods.get());
        if (goods) m_digits = tick_DigitsOf(goods->scale);
    }
    fetch_Data(false);
}

void CPriTradeData::fetch_Data(bool local_only) {
    // Cleared before the answer is known, while m_count keeps its old value. If 120 levels were
    // held and no answer comes, get_Records compares 120 with 0 and returns null, so the view
    // draws no rows.
    m_levels.clear();
    const TickDataApi& api = tickDataApi();
    const auto answer = api.fetchPriceStatchart ? api.fetchPriceStatchart(m_stockId, local_only) : nullptr;
    if (!answer || answer->items.empty()) return;
    m_answer = answer;
    m_refPrice = static_cast<std::uint32_t>(answer->last_close);
    m_count = static_cast<int>(answer->items.size());
    m_totalVolume = answer->volume;
    int latest = -1;
    for (const stPriceStat_T& item : answer->items) {
        // The size before the push is this item's own index; the first match wins.
        if (latest < 0 && item.price == answer->last) latest = static_cast<int>(m_levels.size());
        // in_volume is the sell side and the rest is buy: a volume of 500 with an in_volume of 200
        // gives buy 300 and sell 200.
        m_levels.push_back({static_cast<std::uint32_t>(item.price), item.volume - item.in_volume, item.in_volume});
    }
    if (latest >= 0) m_latestRow = latest;
}

const stPriceLevel* CPriTradeData::get_Records(int& count) const {
    count = m_count;
    if (m_count == 0 || m_count != static_cast<int>(m_levels.size())) return nullptr;
    // Points into m_levels, so it is good only until the next fetch_Data.
    return m_levels.data();
}

void CPriTradeData::post_Arrival(const std::vector<std::uint32_t>& ids, int kind) const {
    if (ids.empty()) return;  // an arrival naming no goods concerns none of ours
    plat::post(m_host, UM_PRICESTATCOMING, static_cast<plat::WParam>(kind), static_cast<plat::LParam>(ids.front()));
}

void CPriTradeData::on_PullData(const std::vector<std::uint32_t>& ids, eDataType_T, eTimePeriod_T) {
    post_Arrival(ids, 0);
}

void CPriTradeData::on_PushData(const std::vector<std::uint32_t>& ids, eDataType_T, eTimePeriod_T) {
    post_Arrival(ids, 1);
}
