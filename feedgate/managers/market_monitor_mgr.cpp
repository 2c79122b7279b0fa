/*
 * Keeps the monitor events of each market in a map ordered by time and copies windows of them out.
 * OnMarketMonitorData stores an answer and then, unless it was pushed, asks for the next older
 * page or for the newest rows. FetchMarketMonitor serves what is held and requests more, so a
 * later fetch can find what this one lacked. _mutex guards the entries and is released before a
 * request is sent. Names, block membership and commodities come through a replaceable table of
 * functions.
 */
#include "feedgate/managers/market_monitor_mgr.h"

#include <cstdlib>
#include <set>

#include "feedgate/api/fault_report.h"
#include "feedgate/common/service_slot.h"
#include "feedgate/managers/commodity_data_mgr.h"
#include "feedgate/managers/display_format.h"
#include "feedgate/store/static_data_mgr.h"

namespace {

// Part of every key into _entries, so all methods have to build their keys with the same value.
constexpr uint32_t kMonitorKind = 11;
constexpr int32_t kNewestRows = 256;
// The sign gives the direction: a negative count asks for rows back from the given time.
constexpr int32_t kBackwardRows = -10000;
// An answer with exactly this many rows may have been cut off, so OnMarketMonitorData looks for a
// further page.
constexpr uint16_t kPageSize = 1000;

// The lambdas look up the managers when called, so building the table touches neither of them.
MarketMonitorServices defaultServices() {
    MarketMonitorServices s;
    s.eventName = [](uint8_t kind) { return CStaticDataMgr::Instance().GetMarketMonitorEventName(kind); };
    s.blockMember = [](uint32_t block, uint32_t id) {
        return CStaticDataMgr::Instance().IsBlockMember(block, id);
    };
    s.fetchCommodities = [](const std::vector<uint32_t>& ids) {
        // A null list becomes an empty one, which the caller handles as a lookup without names.
        auto list = CCommodityDataMgr::Instance().FetchCommodityData(ids);
        return list ? list->items : std::vector<stCommodity>{};
    };
    return s;
}

// Stops at the first null or at `size`, so a field filled to its last character needs no
// terminator. Each 16-bit unit becomes one wide character; a surrogate pair stays two.
std::wstring U16ToWide(const char16_t* text, size_t size) {
    std::wstring out;
    for (size_t i = 0; i < size && text[i]; ++i) out.push_back(static_cast<wchar_t>(text[i]));
    return out;
}

}  // namespace

MarketMonitorServices& marketMonitorServices() {
    return feedgate::ServiceSlot<MarketMonitorServices>::Get();
}

void resetMarketMonitorServices() {
    // Replaces the whole table, including functions set one by one. The table has no lock of its
    // own here, so change it only while no other thread stores or fetches.
    marketMonitorServices() = defaultServices();
}

int32_t MarketMonitorDirection(const feedgate::wire::MM& r) {
    switch (r.event_type) {
        case 11:
            // The one type whose direction depends on the data; a ratio of 0 counts as 1. The
            // other types have a fixed direction, and unknown ones get 1.
            return r.increase_ratio > 0 ? 2 : 1;
        case 1:
        case 3:
        case 5:
        case 7:
        case 9:
        case 12:
        case 15:
        case 17:
            return 2;
        default:
            return 1;
    }
}

std::wstring MarketMonitorText(const feedgate::wire::MM& r, int32_t type, uint32_t scale) {
    // Avoids a division by zero: with scale 0 a price of 1234 becomes 12.34. The formatter still
    // receives the original 0.
    const uint32_t divisor = scale == 0 ? 100 : scale;
    auto price = [&] { return FormatValueString(static_cast<double>(r.price) / divisor, type, 1, scale, 0); };
    auto ratio = [&](int32_t v) { return FormatValueString(static_cast<double>(v), type, 9, scale, 0); };
    switch (r.event_type) {
        case 11:
            return price() + L"/" + ratio(r.increase_speed);
        case 5:
        case 6:
        case 7:
        case 8:
            return ratio(r.increase_speed);
        case 9:
        case 10:
            return ratio(r.increase_ratio);
        case 16:
        case 17:
            return price() + L"/" + ratio(r.increase_ratio);
        default:
            // Types without a case of their own, unknown ones included, show price and volume.
            return price() + L"/" + FormatValueString(static_cast<double>(r.volume), type, 2, scale, 0);
    }
}

CMarketMonitorMgr& CMarketMonitorMgr::Instance() { return feedgate::ServiceSlot<CMarketMonitorMgr>::Get(); }

CMarketMonitorMgr::CMarketMonitorMgr() {
    _data_type = kMonitorKind;
}
CMarketMonitorMgr::~CMarketMonitorMgr() = default;

void CMarketMonitorMgr::StoreMarketMonitorData(uint16_t market, const feedgate::wire::MMBody& answer) {
    // An answer without a time range is dropped whole, and the held entry stays as it was.
    if (answer.head.begin_time == 0 || answer.head.end_time == 0) return;
    // Looked up before the lock: the commodity and static lookups take their
    // own locks and need none of ours.
    std::vector<stCommodity> commodities;
    if (!answer.items.empty()) {
        std::vector<uint32_t> ids;
        ids.reserve(answer.items.size());
        // Every row adds its id, even one skipped below for its zero time, because commodities are
        // matched to rows by position; leaving one out would shift the names of all later rows.
        for (const auto& r : answer.items) ids.push_back(static_cast<uint32_t>(r.cid));
        commodities = marketMonitorServices().fetchCommodities(ids);
    }
    GuardedLock<qvmutex> lock(_mutex);
    try {
        // Creates the entry when the market has none, so even an answer without events leaves one
        // behind.
        stMarketMonitorEntry& entry = _entries[stChartBufferKey{market, kMonitorKind, 0}];
        // The range is that of the latest answer, replaced and not widened, while the events add
        // up over all answers.
        entry.begin_time = static_cast<qvtime>(answer.head.begin_time);
        entry.end_time = static_cast<qvtime>(answer.head.end_time);
        for (size_t i = 0; i < answer.items.size(); ++i) {
            const auto& r = answer.items[i];
            if (r.time == 0) continue;
            // A short list (a lookup that failed) leaves the event without a name.
            const stCommodity commodity = i < commodities.size() ? commodities[i] : stCommodity{};
            stMarketMonitorEvent e;
            e.time = static_cast<uint64_t>(r.time);
            e.cid = static_cast<uint32_t>(r.cid);
            e.event_type = r.event_type;
            e.price = r.price;
            e.volume = r.volume;
            e.increase_ratio = r.increase_ratio;
            e.increase_speed = r.increase_speed;
            e.name = U16ToWide(commodity.name, std::size(commodity.name));
            e.event_name = marketMonitorServices().eventName(r.event_type);
            e.text = MarketMonitorText(r, commodity.type, commodity.scale);
            e.direction = MarketMonitorDirection(r);
            // The time is the key, so an event read again at a page boundary overwrites its held
            // copy and does not appear twice.
            entry.events[e.time] = std::move(e);
        }
    } catch (...) {
        // Events stored before the exception stay held; the rest of this answer is lost.
        fgapi::reportDropped("CMarketMonitorMgr::StoreMarketMonitorData");
    }
}

void CMarketMonitorMgr::OnMarketMonitorData(const feedgate::wire::MMBody& answer,
                                            const feedgate::wire::MMReq& request, bool pushed) {
    const uint16_t market = request.market_id;
    StoreMarketMonitorData(market, answer);
    const ChartDataServices& s = chartDataServices();
    // Pushed data is stored without a follow-up, and so is every answer while requests are
    // switched off.
    if (!s.requestOption() || pushed) return;
    const int32_t rows = request.rows;
    const size_t n = answer.items.size();
    // More pages are expected when a backward request got a full page, fewer rows than it asked
    // for, and did not reach the service's begin time. The size test stands before front(), so an
    // empty answer never gets there.
    const bool full_page = static_cast<int64_t>(n) < std::abs(static_cast<int64_t>(rows)) && n == kPageSize &&
                           rows < 0 && answer.items.front().time != answer.head.begin_time;
    // With rows -10000 and 1000 events received, the next request asks for 1000 - 10000 - 1 =
    // -9001 rows: the 9000 still open and the boundary event once more.
    if (full_page) {
        // The page boundary is read again, so no event between pages is lost.
        s.requestMarketMonitor(market, answer.items.front().time, static_cast<int32_t>(n) + rows - 1, "",
                               false);
        return;
    }
    // Copied under the lock and used after it, so the request goes out without holding _mutex. It
    // stays kQvtimeUnset when no event is held.
    qvtime newest = kQvtimeUnset;
    {
        GuardedLock<qvmutex> lock(_mutex);
        auto it = _entries.find(stChartBufferKey{market, kMonitorKind, 0});
        if (it != _entries.end() && !it->second.events.empty()) newest = it->second.events.rbegin()->first;
    }
    s.requestMarketMonitor(market, static_cast<int64_t>(newest), kNewestRows, "", true);
}

// Copies out up to |count| events that pass the filters: for a negative count those at or before
// `time`, otherwise those at or after it, in ascending time either way. The result is never null
// and holds only what was in memory; requests sent at the end serve later fetches.
std::shared_ptr<stMarketMonitorFetchData> CMarketMonitorMgr::FetchMarketMonitor(
    uint16_t market, uint32_t block, bool kind_filter, const std::vector<uint8_t>& kinds, uint64_t time,
    int count, bool no_request, uint32_t tag) {
    auto result = std::make_shared<stMarketMonitorFetchData>();
    // Used only with `kind_filter`; an empty `kinds` together with the filter lets no event pass.
    const std::set<uint8_t> kind_set(kinds.begin(), kinds.end());
    const MarketMonitorServices& ms = marketMonitorServices();
    qvtime newest = kQvtimeUnset;
    qvtime entry_begin = kQvtimeUnset;
    qvtime entry_end = kQvtimeUnset;
    qvtime oldest = kQvtimeUnset;
    bool none_passes_before = false, none_passes_after = false;
    // Widened before abs because the lowest int has no positive counterpart of its own type.
    const size_t want = static_cast<size_t>(std::abs(static_cast<int64_t>(count)));
    {
        GuardedLock<qvmutex> lock(_mutex);
        try {
            // Asking for an unknown market creates an empty entry for it, which HasEntry then
            // reports.
            stMarketMonitorEntry& entry = _entries[stChartBufferKey{market, kMonitorKind, 0}];
            entry_begin = entry.begin_time;
            entry_end = entry.end_time;
            const auto& events = entry.events;
            if (!events.empty()) {
                oldest = events.begin()->first;
                newest = events.rbegin()->first;
                result->begin_time = oldest;
                result->end_time = newest;
                result->total_count = static_cast<int32_t>(events.size());
            }
            // Runs with _mutex held, so a blockMember function must not wait for a thread that
            // needs this manager. Block 0 means no block filter, and the cheaper kind test comes
            // first.
            auto passes = [&](const stMarketMonitorEvent& e) {
                return (!kind_filter || kind_set.count(e.event_type)) &&
                       (block == 0 || ms.blockMember(block, e.cid));
            };
            auto exact = events.find(time);
            if (exact != events.end()) {
                if (count < 0) {
                    // The begin test follows the work on the event, because the first event still
                    // counts and a map iterator must not step before it. push_front keeps the
                    // window ascending.
                    for (auto it = exact;; --it) {
                        if (passes(it->second)) result->events.push_front(it->second);
                        if (result->events.size() >= want || it == events.begin()) break;
                    }
                } else {
                    for (auto it = exact; it != events.end(); ++it) {
                        if (passes(it->second)) result->events.push_back(it->second);
                        if (result->events.size() >= want) break;
                    }
                }
            } else if (!events.empty()) {
                // Without an event at `time` the window starts at the nearest one on the wanted
                // side. With events at 10, 20 and 30 and time 25, count -2 gives 10 and 20, and
                // count 2 gives 30. A time outside the held range on that side gives nothing.
                if (count < 0 && time >= oldest) {
                    for (auto it = events.rbegin(); it != events.rend() && result->events.size() < want;
                         ++it) {
                        if (it->first > time) continue;
                        if (passes(it->second)) result->events.push_front(it->second);
                    }
                } else if (count >= 0 && time <= newest) {
                    for (auto it = events.begin(); it != events.end() && result->events.size() < want; ++it) {
                        if (it->first < time) continue;
                        if (passes(it->second)) result->events.push_back(it->second);
                    }
                }
            }
            // With a filter, the window reaches an end of what the service
            // has when no held event beyond it passes: a view that follows
            // the newest events of a block keeps following while the events
            // of other commodities come in.
            if (!result->events.empty() && (kind_filter || block != 0)) {
                // The window is ascending, so its ends are its oldest and newest events. Each
                // search stops at the first passing event outside them.
                const qvtime first = result->events.front().time, last = result->events.back().time;
                none_passes_before = none_passes_after = true;
                for (auto it = events.begin(); it != events.end() && it->first < first; ++it)
                    if (passes(it->second)) {
                        none_passes_before = false;
                        break;
                    }
                // upper_bound starts behind the window's last event, so that event does not count
                // against itself.
                for (auto it = events.upper_bound(last); it != events.end(); ++it)
                    if (passes(it->second)) {
                        none_passes_after = false;
                        break;
                    }
            }
        } catch (...) {
            fgapi::reportDropped("CMarketMonitorMgr::FetchMarketMonitor");
        }
    }
    result->count = static_cast<int32_t>(result->events.size());
    if (!result->events.empty()) {
        const uint64_t first = result->events.front().time;
        const uint64_t last = result->events.back().time;
        // The beginning is reached when nothing that passes is held before the window and the held
        // events go back to the begin time of the latest answer.
        result->fetch_begin = entry_begin != kQvtimeUnset && (first == oldest || none_passes_before) &&
                              oldest <= entry_begin;
        // With events at 10, 20 and 30, end time 30 and a filter that passes only 10 and 20, a
        // window ending at 20 has reached the end: 30 does not pass, and the newest held event is
        // at the end time.
        result->fetch_end = entry_end != kQvtimeUnset && (last == entry_end || (none_passes_after && newest == entry_end));
    }
    const ChartDataServices& s = chartDataServices();
    if (s.requestOption() && !no_request) {
        const bool open_side = (count < 0 && !result->fetch_begin) || (count > 0 && !result->fetch_end);
        const std::string text = std::to_string(tag);
        // Only a window that is both short and open on its side asks for a long stretch of rows. A
        // short one that has reached its end would gain nothing from that, so it asks for the
        // newest rows, as a full one does.
        if (result->events.size() < want && open_side) {
            s.requestMarketMonitor(market, static_cast<int64_t>(time), kBackwardRows, text, false);
        } else {
            s.requestMarketMonitor(market, static_cast<int64_t>(newest), kNewestRows, text, false);
        }
    }
    return result;
}

void CMarketMonitorMgr::ClearMarketData(uint16_t market) {
    GuardedLock<qvmutex> lock(_mutex);
    // Drops the events together with the time range; the next answer or fetch for the market
    // starts a new entry.
    _entries.erase(stChartBufferKey{market, kMonitorKind, 0});
}

bool CMarketMonitorMgr::HasEntry(uint16_t market) {
    GuardedLock<qvmutex> lock(_mutex);
    // Also true for an entry without events, since a fetch alone creates one.
    return _entries.count(stChartBufferKey{market, kMonitorKind, 0}) != 0;
}

stMarketMonitorEntry CMarketMonitorMgr::Entry(uint16_t market) {
    GuardedLock<qvmutex> lock(_mutex);
    auto it = _entries.find(stChartBufferKey{market, kMonitorKind, 0});
    // A copy made under the lock, so the caller can read it while new answers are stored. An
    // unknown market gives an empty entry and, unlike a fetch, does not create one.
    return it == _entries.end() ? stMarketMonitorEntry{} : it->second;
}
