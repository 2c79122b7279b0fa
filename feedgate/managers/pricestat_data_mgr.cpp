/*
 * Keeps, for each commodity, a map from traded price to that price's volume, inside volume and
 * deal count. Two sources feed it: server answers overwrite whole levels through
 * StorePriceStatData, and live quotes add single deals through AddQuote. FetchPriceStatchartData
 * copies the levels out and then asks the server for what came after the buffer's time. The
 * methods that fill or read a buffer for use go through Take under _mutex, and an exception there
 * is reported and swallowed, so callers never see it.
 */
#include "feedgate/managers/pricestat_data_mgr.h"

#include "feedgate/api/api_constants.h"
#include "feedgate/api/fault_report.h"
#include "feedgate/common/service_slot.h"

namespace {
constexpr uint32_t kPriceStatKind = 6;
}  // namespace

CPriceStatDataMgr& CPriceStatDataMgr::Instance() { return feedgate::ServiceSlot<CPriceStatDataMgr>::Get(); }

CPriceStatDataMgr::CPriceStatDataMgr() {
    _data_type = kPriceStatKind;
}
CPriceStatDataMgr::~CPriceStatDataMgr() = default;

// Finds or creates the buffer; the caller must hold _mutex, also for as long as it uses the
// reference. A new buffer gets the current time as its last fetch, so one created by a store or a
// quote ages from its creation. Later stores do not renew that time, only fetches do.
stPriceStatBuffer& CPriceStatDataMgr::Take(uint32_t id) {
    auto [it, added] = _buffers.try_emplace(stChartBufferKey{id, kPriceStatKind, 0});
    if (added) it->second.last_fetch = chartDataServices().now();
    return it->second;
}

void CPriceStatDataMgr::StorePriceStatData(uint32_t id, const feedgate::wire::PsBody& answer) {
    GuardedLock<qvmutex> lock(_mutex);
    try {
        stPriceStatBuffer& b = Take(id);
        b.time = static_cast<qvtime>(answer.head.time);
        b.last_close = answer.head.last_close;
        b.last = answer.head.last;
        b.volume = answer.head.volume;
        // An answered level replaces the stored one, including what AddQuote had added to it, so
        // deals are not counted twice. Levels the answer does not name stay as they are.
        for (const auto& r : answer.items) b.levels[r.price] = r;
    } catch (...) {
        fgapi::reportDropped("CPriceStatDataMgr::StorePriceStatData");
    }
}

void CPriceStatDataMgr::OnPriceStatData(const feedgate::wire::PsBody& answer,
                                        const feedgate::wire::PsReq& request, bool pushed) {
    const uint32_t id = static_cast<uint32_t>(request.cid);
    StorePriceStatData(id, answer);
    // Only an answer to a request is followed by a new request, this time with the attended flag
    // and from the answer's own time. Pushed data stops here; otherwise each push would file
    // another request.
    if (pushed || !chartDataServices().requestOption()) return;
    chartDataServices().requestPriceStat(chartdata::MarketOf(id), id, answer.head.time, "", true);
}

std::shared_ptr<stPriceStatchartFetchData> CPriceStatDataMgr::FetchPriceStatchartData(uint32_t id,
                                                                                      bool push) {
    auto result = std::make_shared<stPriceStatchartFetchData>();
    int64_t from = 0;  // 0 asks for the whole day
    {
        GuardedLock<qvmutex> lock(_mutex);
        try {
            stPriceStatBuffer& b = Take(id);
            b.last_fetch = chartDataServices().now();
            for (const auto& [price, level] : b.levels) result->items.push_back(level);
            result->count = static_cast<int32_t>(result->items.size());
            if (b.time != kQvtimeUnset) {
                result->last_close = b.last_close;
                result->last = b.last;
                result->volume = b.volume;
            }
            // Without levels the request stays at 0 even if a time is stored, because there is
            // nothing a partial answer could build on.
            if (!result->items.empty()) from = static_cast<int64_t>(b.time);
        } catch (...) {
            fgapi::reportDropped("CPriceStatDataMgr::FetchPriceStatchartData");
        }
    }
    if (chartDataServices().requestOption() && !push && chartdata::ValidId(id))
        chartDataServices().requestPriceStat(chartdata::MarketOf(id), id, from, "", false);
    return result;
}

void CPriceStatDataMgr::ReleaseIdle(qvtime threshold) {
    GuardedLock<qvmutex> lock(_mutex);
    try {
        chartdata::EraseIdleBuffers(_buffers, threshold, kPriceStatKind);
    } catch (...) {
        fgapi::reportDropped("CPriceStatDataMgr::ReleaseIdle");
    }
}

void CPriceStatDataMgr::ClearMarket(uint16_t market) {
    GuardedLock<qvmutex> lock(_mutex);
    try {
        chartdata::EraseMarketBuffers(_buffers, market);
    } catch (...) {
        fgapi::reportDropped("CPriceStatDataMgr::ClearMarket");
    }
}

void CPriceStatDataMgr::AddQuote(const std::shared_ptr<stCommodity>& commodity, const stQuoteExt& ext) {
    // Quotes of types 3 and 4 are not recorded. A null commodity or one with id 0 passes the test,
    // so its quote still counts.
    if (commodity && commodity->id != 0 && (commodity->type == 3 || commodity->type == 4)) return;
    const stQuote_T& q = ext.quote;
    GuardedLock<qvmutex> lock(_mutex);
    try {
        stPriceStatBuffer& b = Take(q.cid);
        b.last_close = q.last_close;
        b.last = q.last;
        b.volume = q.volume;
        stPriceStat_T fresh;  // a new level: no price yet
        fresh.price = kNoPrice;
        stPriceStat_T& level = b.levels.try_emplace(q.last, fresh).first->second;
        const int64_t last_volume = static_cast<int64_t>(q.last_volume);
        const bool outside = q.last_inout == 2;
        // The missing price marks a level just created: its first deal sets the totals, later ones
        // add to them. With 5 lots at last_inout 2 and then 3 lots at last_inout 1 on one price,
        // volume is 8 and in_volume is 3.
        if (level.price == kNoPrice) {
            level.price = q.last;
            level.volume = last_volume;
            level.deal_count = ext.deal_count_delta;
            level.in_volume = outside ? 0 : last_volume;
        } else {
            level.volume += last_volume;
            level.deal_count += ext.deal_count_delta;
            if (!outside) level.in_volume += last_volume;
        }
    } catch (...) {
        fgapi::reportDropped("CPriceStatDataMgr::AddQuote");
    }
}

bool CPriceStatDataMgr::HasBuffer(uint32_t id) {
    GuardedLock<qvmutex> lock(_mutex);
    return _buffers.count(stChartBufferKey{id, kPriceStatKind, 0}) != 0;
}

stPriceStatBuffer CPriceStatDataMgr::Buffer(uint32_t id) {
    GuardedLock<qvmutex> lock(_mutex);
    auto it = _buffers.find(stChartBufferKey{id, kPriceStatKind, 0});
    return it == _buffers.end() ? stPriceStatBuffer{} : it->second;
}
