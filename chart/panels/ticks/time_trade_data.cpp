/*
 * Keeps one window of ticks together with the anchor, direction and follow flag that say which
 * window to ask for next. Paging and filling adjust those three and then call fetch_Data, the one
 * place that loads a window. The callbacks never touch the window: they set atomics or post a
 * message, and the host answers by calling fetch_Data. A fetch that sent a request closes the gate
 * m_fetchAllowed, and further fetches do nothing until an arrival, a new day or a new goods opens
 * it.
 */
#include "time_trade_data.h"

#include <algorithm>
#include <cstdlib>

#include "chart_data_api.h"
#include "datahelpers/qvtime.h"
#include "graph_basic_data.h"
#include "tick_data_api.h"
#include "tick_goods.h"
#include "ui/message.h"

CTimeTradeData::CTimeTradeData(plat::Handle host) : m_host(host) {
    const ChartDataApi& api = chartDataApi();
    if (api.pullRegister)
        m_pull = api.pullRegister(DATATYPE_DEAL, [this](const std::vector<std::uint32_t>& ids, eDataType_T,
                                                        eTimePeriod_T, int, std::uint64_t, std::uint64_t, int,
                                                        unsigned) { on_PullData(ids); });
    if (api.pushRegister)
        m_push = api.pushRegister(DATATYPE_DEAL, [this](const std::vector<std::uint32_t>& ids, eDataType_T,
                                                        eTimePeriod_T, int, std::uint64_t, std::uint64_t, int,
                                                        unsigned) { on_PushData(ids); });
    if (tickDataApi().fetchEventRegister)
        m_event = tickDataApi().fetchEventRegister(
            [this](const std::vector<std::uint32_t>& ids, eDataType_T type, eTimePeriod_T period, unsigned value,
                   eEventNoticeType_T kind) { on_FetchEvent(ids, type, period, value, kind); });
    if (api.eventNoticeRegister)
        m_notice = api.eventNoticeRegister([this](eEventNoticeType_T kind, int, const wchar_t*, const std::string&,
                                                  unsigned) {
            if (kind != NOTICE_MARKET_NEWDAY) return;
            // The flags are set before the post, so the fetch that the message leads to finds the
            // gate open and the mark in place. The id comes from the atomic copy, since m_stockId
            // belongs to the UI thread.
            m_newDay = true;
            ++m_arrivals;
            m_fetchAllowed = true;
            plat::post(m_host, UM_DEALDATACOMING, 0, static_cast<plat::LParam>(m_postedGoods.load()));
        });
}

CTimeTradeData::~CTimeTradeData() {
    {
        // The slots capture this, so they are disconnected before the members go away. The
        // attendance taken in set_StockId is given back here too.
        ChartSignalLock lock;
        if (m_stockId != 0xFFFFFFFFu && chartDataApi().attendRelease)
            chartDataApi().attendRelease(m_stockId, DATATYPE_DEAL, PERIOD_NONE);
        m_pull.disconnect();
        m_push.disconnect();
        m_event.disconnect();
        m_notice.disconnect();
    }
    m_window.reset();
}

void CTimeTradeData::set_StockId(const link_message_info& info) {
    if (info.goods_id == m_stockId) return;
    const ChartDataApi& api = chartDataApi();
    if (m_stockId != 0xFFFFFFFFu && api.attendRelease) api.attendRelease(m_stockId, DATATYPE_DEAL, PERIOD_NONE);
    if (api.attendAddRef) api.attendAddRef(info.goods_id, DATATYPE_DEAL, PERIOD_NONE);
    m_stockId = info.goods_id;
    m_postedGoods = info.goods_id;
    m_anchor = kNewestTickAnchor;
    m_before = true;
    m_follow = true;
    // A refusal left over from the previous goods must not block the first fetch of this one.
    m_fetchAllowed = true;
    fetch_Data(false);
    const std::shared_ptr<stCommodity> goods = api.fetchCommodity ? api.fetchCommodity(m_stockId) : nullptr;
    m_volumeUnit = CGraphBasicData::get_CommodityVolumeUnit(goods.get());
    if (goods) m_digits = tick_DigitsOf(goods->scale);
}

bool CTimeTradeData::fetch_Data(bool local_only) {
    if (!m_fetchAllowed) return false;
    // The mark is taken after the gate, so a refused call leaves it for the next fetch that gets
    // through.
    if (m_newDay.exchange(false)) {
        m_anchor = kNewestTickAnchor;
        m_before = true;
        m_follow = true;
    }
    const int n = m_page == 0 ? 40 : m_page;
    m_lastCount = n;
    if (m_follow) m_anchor = kNewestTickAnchor;
    const TickDataApi& api = tickDataApi();
    // A pull may arrive while the data API is still answering; it then
    // concerns this very request, so the refusal must not outlive it.
    const unsigned arrivals = m_arrivals.load();
    // The sign of the count carries the direction: a page of 40 asks for -40 to end at the anchor,
    // or 40 to start from it.
    auto window = api.fetchDealchart ? api.fetchDealchart(m_stockId, m_anchor, m_before ? -n : n, local_only) : nullptr;
    // If the counter was 7 before the call and a pull made it 8 meanwhile, the gate stays open.
    if (window && window->requested && m_arrivals.load() == arrivals) m_fetchAllowed = false;
    m_window = window;
    return window && !window->items.empty();
}

std::shared_ptr<stDealchartFetchData> CTimeTradeData::get_Result(int& count) const {
    count = m_window ? static_cast<int>(m_window->items.size()) : 0;
    return m_window;
}

void CTimeTradeData::move_Page(int step, int page) {
    if (!m_window || m_window->items.empty()) return;
    const int c = static_cast<int>(m_window->items.size());
    const auto& ticks = m_window->items;
    auto time_of = [&](int i) { return qvtime_to_time_t(static_cast<qvtime>(ticks[static_cast<std::size_t>(i)].time)); };
    if (step == 0) {
        fetch_Data(false);
        fill_Page();
        return;
    }
    if (step < 0) {
        // Stepping back ends following even at the first tick, so pushes no longer reload the
        // window.
        m_follow = false;
        if (m_window->fetch_begin) return;
        // The window is shorter than a page, say 25 ticks for 40 rows, so it is read forward from
        // its first tick instead.
        if (page > c) {
            m_anchor = time_of(0);
            m_before = false;
        } else {
            // With 40 ticks and a step of -1 this is index 38, so the new window ends one tick
            // before the old last one, index 39. A step larger than the window stops at index 0.
            const int i = std::max(0, c - std::abs(step) - 1);
            m_anchor = time_of(i);
            m_before = true;
        }
    } else {
        // Nothing newer exists to page to, so the window just follows again; the next push brings
        // new ticks.
        if (m_window->fetch_end) {
            m_follow = true;
            m_before = true;
            return;
        }
        m_follow = false;
        m_anchor = time_of(std::min(step, c - 1));
        m_before = false;
    }
    fetch_Data(false);
    fill_Page();
}

void CTimeTradeData::fill_Page() {
    if (!m_window) return;
    const int c = static_cast<int>(m_window->items.size());
    // An empty window offers no tick to anchor on, and a full one needs no filling.
    if (!(c > 0 && c < m_page)) return;
    const auto& ticks = m_window->items;
    if (m_window->fetch_begin) {
        m_anchor = qvtime_to_time_t(static_cast<qvtime>(ticks.front().time));
        m_before = false;
    }
    // Runs after the begin case and overrides it, so a window holding both ends goes on following.
    if (m_window->fetch_end) {
        m_anchor = qvtime_to_time_t(static_cast<qvtime>(ticks.back().time));
        m_before = true;
        m_follow = true;
    }
    // With both ends in the window there are no more ticks to get. Otherwise one more fetch is
    // made; it does not call back here, so filling cannot loop.
    if (!(m_window->fetch_begin && m_window->fetch_end)) fetch_Data(false);
}

void CTimeTradeData::on_PullData(const std::vector<std::uint32_t>& ids) {
    if (ids.empty()) return;  // an arrival naming no goods concerns none of ours
    ++m_arrivals;
    m_fetchAllowed = true;
    plat::post(m_host, UM_DEALDATACOMING, 0, static_cast<plat::LParam>(ids.front()));
}

// Unlike a pull, a push leaves the gate as it is: it does not answer an outstanding request.
void CTimeTradeData::on_PushData(const std::vector<std::uint32_t>& ids) {
    if (ids.empty()) return;
    plat::post(m_host, UM_DEALDATACOMING, 1, static_cast<plat::LParam>(ids.front()));
}

void CTimeTradeData::on_FetchEvent(const std::vector<std::uint32_t>&, eDataType_T, eTimePeriod_T, unsigned,
                                   eEventNoticeType_T kind) {
    // Just this kind reopens the gate. No message is posted, so the window changes at the next
    // fetch that something else starts.
    if (static_cast<int>(kind) != 102) return;
    ++m_arrivals;
    m_fetchAllowed = true;
}
