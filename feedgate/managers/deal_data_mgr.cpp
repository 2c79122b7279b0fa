/*
 * Keeps one time-ordered tick buffer per commodity, answers fetches from it and requests more
 * ticks. Answers enter through OnDealData, which stores them with StoreDealData and may then ask
 * for what follows the newest tick; live quotes enter through AddQuote. FetchDealchartData reads
 * the same buffers and chooses its request by what it found. Buffers are touched only under
 * _mutex, and requests go out after it is released. An exception while storing, fetching or
 * erasing is reported and goes no further.
 */
#include "feedgate/managers/deal_data_mgr.h"

#include <cstdlib>
#include <limits>

#include "feedgate/api/api_constants.h"
#include "feedgate/api/fault_report.h"
#include "feedgate/common/service_slot.h"

namespace {
// Serves both as the manager's data type and as the kind part of every buffer key, so lookups and
// inserts must use the same value.
constexpr uint32_t kDealKind = 5;
constexpr int32_t kRefreshRows = 2880;
}  // namespace

CDealDataMgr& CDealDataMgr::Instance() { return feedgate::ServiceSlot<CDealDataMgr>::Get(); }

CDealDataMgr::CDealDataMgr() {
    _data_type = kDealKind;
}
CDealDataMgr::~CDealDataMgr() = default;

// Finds or creates the buffer; the caller must hold _mutex for as long as it uses the reference,
// since a release or clear can erase the entry. A new buffer starts with the current time as
// last_fetch, so one created by a store has an age for the idle release. Later stores do not renew
// it; a fetch does.
stDealBuffer& CDealDataMgr::Take(uint32_t id) {
    auto [it, added] = _buffers.try_emplace(stChartBufferKey{id, kDealKind, 0});
    if (added) it->second.last_fetch = chartDataServices().now();
    return it->second;
}

void CDealDataMgr::StoreDealData(uint32_t id, feedgate::wire::DlBody& answer) {
    const auto& h = answer.head;
    // One zero among these header fields discards the whole answer, ticks included, before a
    // buffer is created.
    if (h.begin_time == 0 || h.end_time == 0 || h.last_close == 0) return;
    GuardedLock<qvmutex> lock(_mutex);
    try {
        stDealBuffer& b = Take(id);
        b.begin_time = static_cast<qvtime>(h.begin_time);
        b.end_time = static_cast<qvtime>(h.end_time);
        b.total_count = h.total_count;
        b.last_close = h.last_close;
        const stDeal_T* previous = nullptr;
        for (auto& r : answer.items) {
            if (r.time == 0) continue;
            // Compares with the previous tick after its own move, so shifts add up: times 1000,
            // 1000, 1000 are stored as 1000, 1001, 1002. Without this, ticks of equal time would
            // overwrite each other in the map. The comparison covers this answer only, not ticks
            // already held.
            if (previous && previous->time >= r.time) {
                // A tick that cannot follow the last one (at the largest
                // time there is) has no place: it is dropped.
                if (previous->time == std::numeric_limits<int64_t>::max()) continue;
                r.time = previous->time + 1;
            }
            // A tick already held at this time is replaced, so receiving the same range twice
            // leaves no duplicates.
            b.ticks[static_cast<qvtime>(r.time)] = r;
            previous = &r;
        }
    } catch (...) {
        fgapi::reportDropped("CDealDataMgr::StoreDealData");
    }
}

void CDealDataMgr::OnDealData(feedgate::wire::DlBody& answer, const feedgate::wire::DlReq& request,
                              bool pushed) {
    const uint32_t id = static_cast<uint32_t>(request.cid);
    StoreDealData(id, answer);
    // Pushed frames end here; only an answer to a request leads to the follow-up request below,
    // and only with the request option on.
    if (pushed || !chartDataServices().requestOption()) return;
    qvtime last = kQvtimeUnset;
    {
        GuardedLock<qvmutex> lock(_mutex);
        try {
            stDealBuffer& b = Take(id);
            // The map is ordered by time, so its last key is the newest tick. With no ticks held,
            // the request starts from kQvtimeUnset.
            if (!b.ticks.empty()) last = b.ticks.rbegin()->first;
        } catch (...) {
            fgapi::reportDropped("CDealDataMgr::OnDealData");
        }
    }
    chartDataServices().requestDeal(chartdata::MarketOf(id), id, static_cast<int64_t>(last), kRefreshRows, "",
                                    true);
}

// Market 2 goes through the push form of the request and the other markets through the plain one.
int CDealDataMgr::SendRequest(uint32_t id, int64_t start, int32_t rows) {
    const uint16_t market = chartdata::MarketOf(id);
    if (market == 2) return chartDataServices().requestDealPush(market, id, start, rows, "");
    return chartDataServices().requestDeal(market, id, start, rows, "", false);
}

std::shared_ptr<stDealchartFetchData> CDealDataMgr::FetchDealchartData(uint32_t id, int64_t from_time,
                                                                       int32_t count, bool push) {
    auto result = std::make_shared<stDealchartFetchData>();
    const qvtime from = time_t_to_qvtime(from_time);
    qvtime last_tick = kQvtimeUnset;
    // Widened to 64 bits before taking the absolute value, because the smallest 32-bit count has
    // no positive counterpart in 32 bits.
    const size_t want = static_cast<size_t>(std::abs(static_cast<int64_t>(count)));
    {
        GuardedLock<qvmutex> lock(_mutex);
        try {
            stDealBuffer& b = Take(id);
            b.last_fetch = chartDataServices().now();
            const auto& ticks = b.ticks;
            if (!ticks.empty()) {
                // These three describe the ticks held in the buffer, not the day's range or total
                // that the server reported.
                result->begin_time = static_cast<int64_t>(ticks.begin()->first);
                result->end_time = static_cast<int64_t>(ticks.rbegin()->first);
                result->total_count = static_cast<int32_t>(ticks.size());
                last_tick = ticks.rbegin()->first;
            }
            auto exact = ticks.find(from);
            if (want > 0 && exact != ticks.end()) {
                if (count < 0) {
                    // The end test sits in the body because the iterator must not be moved before
                    // begin(). push_front keeps the result ascending: with ticks 10, 20, 30, from
                    // 20 and count -2, it gives 10, 20.
                    for (auto it = exact;; --it) {
                        result->items.push_front(it->second);
                        if (result->items.size() >= want || it == ticks.begin()) break;
                    }
                } else {
                    for (auto it = exact; it != ticks.end() && result->items.size() < want; ++it)
                        result->items.push_back(it->second);
                }
            } else if (want > 0 && !ticks.empty()) {
                // Without a tick at exactly this time, a backward fetch takes the nearest earlier
                // ticks and a forward one the nearest later ticks. With ticks 10, 20, 30 and from
                // 25, count -2 gives 10, 20 and count 2 gives only 30.
                if (count < 0) {
                    if (from >= ticks.begin()->first) {
                        for (auto it = ticks.rbegin(); it != ticks.rend() && result->items.size() < want;
                             ++it)
                            if (it->first <= from) result->items.push_front(it->second);
                    }
                } else if (from <= ticks.rbegin()->first) {
                    for (auto it = ticks.begin(); it != ticks.end() && result->items.size() < want; ++it)
                        if (it->first >= from) result->items.push_back(it->second);
                }
            }
            result->count = static_cast<int32_t>(result->items.size());
            if (b.begin_time != kQvtimeUnset) result->last_close = b.last_close;
            if (!result->items.empty()) {
                // Tells whether the result reaches the day's first tick as the server reported it;
                // fetch_end does the same for the last. The request choice below uses both to see
                // if more ticks can exist on the side asked for.
                result->fetch_begin = b.begin_time != kQvtimeUnset &&
                                      static_cast<qvtime>(result->items.front().time) == b.begin_time;
                result->fetch_end = b.end_time != kQvtimeUnset &&
                                    static_cast<qvtime>(result->items.back().time) == b.end_time;
            }
        } catch (...) {
            fgapi::reportDropped("CDealDataMgr::FetchDealchartData");
        }
    }
    if (chartDataServices().requestOption() && !push && chartdata::ValidId(id)) {
        // Count -100 with 40 ticks found and the day's start not reached asks again from the same
        // time with the same count. A full result, or one that touches the day's edge, asks for a
        // refresh from the newest tick instead; so does count 0.
        const bool open_side = (count < 0 && !result->fetch_begin) || (count > 0 && !result->fetch_end);
        const int filed = (result->items.size() < want && open_side)
                              ? SendRequest(id, static_cast<int64_t>(from), count)
                              : SendRequest(id, static_cast<int64_t>(last_tick), kRefreshRows);
        // Only a request the network IO took will be answered.
        result->requested = filed == 0;
    }
    return result;
}

void CDealDataMgr::ReleaseIdle(qvtime threshold) {
    GuardedLock<qvmutex> lock(_mutex);
    try {
        chartdata::EraseIdleBuffers(_buffers, threshold, kDealKind);
    } catch (...) {
        fgapi::reportDropped("CDealDataMgr::ReleaseIdle");
    }
}

void CDealDataMgr::ClearMarket(uint16_t market) {
    GuardedLock<qvmutex> lock(_mutex);
    try {
        chartdata::EraseMarketBuffers(_buffers, market);
    } catch (...) {
        fgapi::reportDropped("CDealDataMgr::ClearMarket");
    }
}

void CDealDataMgr::AddQuote(const std::shared_ptr<stCommodity>&, const stQuoteExt& ext) {
    const stQuote_T& q = ext.quote;
    GuardedLock<qvmutex> lock(_mutex);
    try {
        stDealBuffer& b = Take(q.cid);
        b.last_close = q.last_close;
        stDeal_T fresh;  // a new tick: no time, no price
        fresh.price = kNoPrice;
        const std::uint64_t time = q.time;  // a copy: try_emplace takes a reference, the packed field may be misaligned
        // A tick already held at the quote's time is updated in place and keeps whatever the lines
        // below do not assign. The server-reported begin and end times stay unchanged.
        stDeal_T& tick = b.ticks.try_emplace(time, fresh).first->second;
        tick.time = static_cast<int64_t>(q.time);
        tick.price = q.last;
        tick.amount = static_cast<int64_t>(ext.amount_delta);
        tick.volume = static_cast<int64_t>(q.last_volume);
        tick.trade_type1 = static_cast<uint32_t>(q.last_inout);
        tick.deal_count = static_cast<uint32_t>(ext.deal_count_delta);
    } catch (...) {
        fgapi::reportDropped("CDealDataMgr::AddQuote");
    }
}

bool CDealDataMgr::HasBuffer(uint32_t id) {
    GuardedLock<qvmutex> lock(_mutex);
    return _buffers.count(stChartBufferKey{id, kDealKind, 0}) != 0;
}

// Looks the key up without Take, so asking for a missing buffer does not create one.
stDealBuffer CDealDataMgr::Buffer(uint32_t id) {
    GuardedLock<qvmutex> lock(_mutex);
    auto it = _buffers.find(stChartBufferKey{id, kDealKind, 0});
    return it == _buffers.end() ? stDealBuffer{} : it->second;
}
