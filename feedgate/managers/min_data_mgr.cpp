/*
 * Keeps minute bars per commodity: a live day in _day_buffers, fed by StoreMinData and AddQuote,
 * and earlier days in _history, fed by OnHisMinData. Fetches answer at once from what is held and
 * then ask the chart services for what is short; the reply arrives later through the store
 * methods, so a caller sees it on a following fetch. _mutex guards the live day and _history_mutex
 * the earlier days. Where both are held, _mutex is taken first, and requests go out after the
 * locks are released. The services start with requests that do nothing, until bindChartRequests
 * connects them to a NetworkIO.
 */
#include "feedgate/managers/min_data_mgr.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "feedgate/api/api_constants.h"
#include "feedgate/api/fault_report.h"
#include "feedgate/common/service_slot.h"
#include "feedgate/managers/commodity_data_mgr.h"
#include "feedgate/store/static_data_mgr.h"
#include "feedgate/wire/channels/network_io.h"
#include "qvutility.h"

namespace {

// The request entries here send nothing and return -1, and checkAttend reports no attendance, so
// the managers can run without a network. bindChartRequests replaces just those entries; the
// lookups, the clock and requestOption stay as set here.
ChartDataServices defaultServices() {
    ChartDataServices s;
    s.requestOption = [] { return true; };
    // A null record is replaced by a default one, so callers tell an unknown commodity by
    // comparing the record's id with the one they asked for, as MarketOf does.
    s.fetchCommodity = [](uint32_t id) {
        auto c = CCommodityDataMgr::Instance().FetchCommodityData(id);
        return c ? c : std::make_shared<stCommodity>();
    };
    s.fetchExchange = [](uint32_t ex) { return CStaticDataMgr::Instance().FetchExchangeInfo(ex); };
    s.marketStatus = [](uint16_t market) { return CStaticDataMgr::Instance().ReadMarketStatus(market); };
    s.writeLogLevel = [] { return CStaticDataMgr::Instance().GetWriteLogLevel(); };
    s.checkAttend = [](uint32_t, uint32_t, uint32_t) { return false; };
    s.now = [] { return time_t_to_qvtime(std::time(nullptr)); };
    s.requestMin = [](uint16_t, uint32_t, uint16_t, uint16_t, int32_t, const std::string&, bool) {
        return -1;
    };
    s.requestMinPush = [](uint16_t, uint32_t, uint16_t, uint16_t, int32_t, const std::string&) { return -1; };
    s.requestHisMin = [](uint16_t, uint32_t, uint32_t, bool, int32_t, const std::string&, bool) {
        return -1;
    };
    s.requestDeal = [](uint16_t, uint32_t, int64_t, int32_t, const std::string&, bool) { return -1; };
    s.requestDealPush = [](uint16_t, uint32_t, int64_t, int32_t, const std::string&) { return -1; };
    s.requestPriceStat = [](uint16_t, uint32_t, int64_t, const std::string&, bool) { return -1; };
    s.requestMarketMonitor = [](uint16_t, int64_t, int32_t, const std::string&, bool) { return -1; };
    return s;
}

// The kind is part of each live buffer's key, of _data_type and of the attendance check, so these
// must change together.
constexpr uint32_t kMinKind = 4;
constexpr uint32_t kMinPeriod = 11;

std::string TagText(uint32_t tag) {
    return std::to_string(tag);
}

// The trading day of a minute: its calendar day, or the next one for a
// minute in the evening part of the exchange's first session that crosses
// midnight.
qvtime TradingDay(qvtime t, const stExchangeInfo* exchange) {
    qvtime day = chartdata::DayOf(t);
    if (!exchange) return day;
    for (int i = 0; i < stExchangeInfo::kMaxSessions; ++i) {
        // The break below ends the search at the first session that crosses midnight, so later
        // ones have no influence.
        if (!exchange->cross_day[i]) continue;
        int m = chartdata::MinuteOfDay(t);
        // With a session from 21:00 (1260) to 02:30 (150), minute 1300 lies after both bounds and
        // moves to the next day, while minute 60 is not after 150 and keeps its calendar day,
        // which is already the right one.
        if (m > exchange->open_end[i] && m >= exchange->open_begin[i] && m <= 1440) {
            day = chartdata::DayOf(time_t_to_qvtime(qvtime_to_time_t(day) + 86400));
        }
        break;
    }
    return day;
}

// Walks the day backwards while pushing to the front, so the day's minutes end up in ascending
// order before everything already in the result. Callers must therefore add days from newest to
// oldest.
void PutFront(stMinchartFetchData& result, const stMinDayBuffer& day) {
    for (auto it = day.minutes.rbegin(); it != day.minutes.rend(); ++it) result.items.push_front(it->second);
}

}  // namespace

ChartDataServices& chartDataServices() {
    return feedgate::ServiceSlot<ChartDataServices>::Get();
}

// Assigning a whole new set also drops the entries that bindChartRequests made, and with them
// their pointer to the NetworkIO.
void resetChartDataServices() {
    chartDataServices() = defaultServices();
}

// The lambdas hold a plain pointer to io and do not own it. The NetworkIO must outlive their use,
// or the services must be reset or bound again before it goes.
void bindChartRequests(ChartDataServices& s, NetworkIO& io) {
    NetworkIO* p = &io;
    s.checkAttend = [p](uint32_t id, uint32_t kind, uint32_t period) {
        return p->CheckAttendData(id, kind, period);
    };
    s.requestMin = [p](uint16_t m, uint32_t id, uint16_t idx, uint16_t off, int32_t rows,
                       const std::string& t,
                       bool push) { return p->RequestMinData(m, id, idx, off, rows, t, push); };
    s.requestMinPush = [p](uint16_t m, uint32_t id, uint16_t idx, uint16_t off, int32_t rows,
                           const std::string& t) { return p->RequestMinPushData(m, id, idx, off, rows, t); };
    s.requestHisMin = [p](uint16_t m, uint32_t id, uint32_t date, bool match, int32_t days,
                          const std::string& t, bool push) {
        return p->RequestHisMinData(m, static_cast<int32_t>(id), date, match, days, t, push);
    };
    s.requestDeal = [p](uint16_t m, uint32_t id, int64_t start, int32_t rows, const std::string& t,
                        bool push) { return p->RequestDealData(m, id, start, rows, t, push); };
    s.requestDealPush = [p](uint16_t m, uint32_t id, int64_t start, int32_t rows, const std::string& t) {
        return p->RequestDealPushData(m, id, start, rows, t);
    };
    s.requestPriceStat = [p](uint16_t m, uint32_t id, int64_t time, const std::string& t, bool push) {
        return p->RequestPriceStatData(m, id, time, t, push);
    };
    s.requestMarketMonitor = [p](uint16_t m, int64_t start, int32_t rows, const std::string& t, bool push) {
        return p->RequestMarketMonitorData(m, start, rows, t, push);
    };
}

namespace chartdata {
// Goes through time_t so that month and year ends come out right: the day before 1 March is the
// last of February.
qvtime PreviousDay(qvtime day) {
    return DayOf(time_t_to_qvtime(qvtime_to_time_t(DayOf(day)) - 86400));
}

// Gives 0 for an unknown id; the id comparison is needed because the default lookup answers with
// an empty record and not with null.
uint16_t MarketOf(uint32_t id) {
    auto c = chartDataServices().fetchCommodity(id);
    return (c && c->id == id) ? c->market : 0;
}
}  // namespace chartdata

CMinDataMgr& CMinDataMgr::Instance() { return feedgate::ServiceSlot<CMinDataMgr>::Get(); }

CMinDataMgr::CMinDataMgr() {
    _data_type = kMinKind;
}
CMinDataMgr::~CMinDataMgr() = default;

// Finds or creates the live day; the caller must hold _mutex, also while using the returned
// reference. A new buffer gets the current time as last_fetch, otherwise ReleaseIdle could drop
// data that was stored before anyone fetched it.
stMinDayBuffer& CMinDataMgr::Buffer(uint32_t id) {
    auto [it, added] = _day_buffers.try_emplace(stChartBufferKey{id, kMinKind, 0});
    if (added) it->second.last_fetch = chartDataServices().now();
    return it->second;
}

// Header values replace the old ones, while minutes are merged by time: a repeated minute is
// overwritten and the others stay. So begin_time and end_time describe the last stored answer,
// which can be narrower than the minutes held. If an exception stops the loop, the minutes stored
// before it remain.
void CMinDataMgr::StoreMinData(uint32_t id, const feedgate::wire::MinBody& answer) {
    GuardedLock<qvmutex> lock(_mutex);
    try {
        stMinDayBuffer& b = Buffer(id);
        const auto& h = answer.head;
        b.time = static_cast<qvtime>(h.time);
        b.begin_time = static_cast<qvtime>(h.begin_time);
        b.end_time = static_cast<qvtime>(h.end_time);
        b.total_count = h.total_count;
        b.last_close = h.last_close;
        b.high = h.high;
        b.low = h.low;
        for (const auto& r : answer.items) {
            stMinute_T m;
            // The minute of the day sits above the five low offset bits: index 570 with offset 3
            // packs to 570 * 32 + 3 = 18243. The answer's head time supplies the day.
            m.time = static_cast<int64_t>(minindex_to_qvtime(static_cast<uint16_t>(r.index << 5 | r.offset),
                                                             static_cast<qvtime>(h.time)));
            m.price = r.price;
            m.amount = r.amount;
            m.volume = r.volume;
            int32_t average = 0;
            // The average travels in the record's reserved bytes; memcpy reads it without relying
            // on their alignment or type.
            std::memcpy(&average, r.reserved, sizeof average);
            m.average = average;
            m.open_interest = r.open_interest;
            m.red_green = r.red_green;
            m.index_lead = r.index_lead;
            b.minutes[static_cast<qvtime>(m.time)] = m;
        }
    } catch (...) {
        fgapi::reportDropped("CMinDataMgr::StoreMinData");
    }
}

// Stores the answer, then asks for the minutes that follow as a push. A pushed answer ends here,
// otherwise each push would set off another request.
void CMinDataMgr::OnMinData(const feedgate::wire::MinBody& answer, const feedgate::wire::MinReq& request,
                            bool pushed, const std::string& text) {
    const uint32_t id = static_cast<uint32_t>(request.cid);
    StoreMinData(id, answer);
    if (pushed || !chartDataServices().requestOption()) return;
    uint16_t minute = 0;
    {
        // The newest minute is read under the lock but the request is sent after it, so sending
        // never holds up other users of the buffers. With 10:15 as the newest minute the request
        // starts at 615; with no minutes it starts at 0.
        GuardedLock<qvmutex> lock(_mutex);
        try {
            stMinDayBuffer& b = Buffer(id);
            if (!b.minutes.empty()) minute = chartdata::MinuteOfDay(b.minutes.rbegin()->first);
        } catch (...) {
            fgapi::reportDropped("CMinDataMgr::OnMinData");
        }
    }
    chartDataServices().requestMin(chartdata::MarketOf(id), id, minute, 0, 1440, text, true);
}

void CMinDataMgr::OnHisMinData(const feedgate::wire::HisMinBody& answer, uint32_t id, const std::string&) {
    // An empty answer must leave before front() and back() are used, and it also creates no empty
    // day that a later fetch would count as collected.
    if (answer.items.empty()) return;
    GuardedLock<qvmutex> lock(_history_mutex);
    try {
        const auto& h = answer.head;
        const qvtime day = chartdata::DayOf(static_cast<qvtime>(h.time));
        // The day is keyed by the date in the head, without its time of day, because
        // FetchMinchartData2 looks days up by such dates.
        stMinDayBuffer& b = _history[id][day];
        auto timeOf = [day](const feedgate::wire::HisMin& r) {
            return minindex_to_qvtime(static_cast<uint16_t>(r.index << 5 | r.offset), day);
        };
        b.time = static_cast<qvtime>(h.time);
        // The bounds come from the first and last records, not from the head as in StoreMinData,
        // so they rely on the records being in time order. A single record serves as both bounds.
        b.begin_time = timeOf(answer.items.front());
        b.end_time = answer.items.size() >= 2 ? timeOf(answer.items.back()) : b.begin_time;
        b.total_count = h.total_count;
        b.last_close = h.last_close;
        b.high = h.high;
        b.low = h.low;
        for (const auto& r : answer.items) {
            // Joins two fields into one word, red_green in the low byte and index_lead above it,
            // and several results are read from that word. With red_green 1 and index_lead 2 the
            // word is 513: open_interest becomes 513, average and index_lead 2, red_green 1.
            const uint32_t w = static_cast<uint32_t>(r.red_green) | static_cast<uint32_t>(r.index_lead) << 8;
            stMinute_T m;
            m.time = static_cast<int64_t>(timeOf(r));
            m.price = r.price;
            m.amount = r.amount;
            m.volume = r.volume;
            m.average = static_cast<int32_t>(w >> 8);
            m.open_interest = static_cast<int32_t>(w);
            m.red_green = w & 0xFF;
            m.index_lead = w >> 8;
            b.minutes[static_cast<qvtime>(m.time)] = m;
        }
    } catch (...) {
        fgapi::reportDropped("CMinDataMgr::OnHisMinData");
    }
}

// Market 2 is served by the push form of the request; other markets, including 0 for an unknown
// id, use the plain form with push off.
void CMinDataMgr::SendMinRequest(uint32_t id, uint16_t minute, int32_t rows, const std::string& text) {
    const uint16_t market = chartdata::MarketOf(id);
    if (market == 2) {
        chartDataServices().requestMinPush(market, id, minute, 0, rows, text);
    } else {
        chartDataServices().requestMin(market, id, minute, 0, rows, text, false);
    }
}

// A negative rows counts back from from_time, a positive one forward, and the start minute itself
// is included. Items are in ascending order either way. With push set, the call reads memory and
// requests nothing.
std::shared_ptr<stMinchartFetchData> CMinDataMgr::FetchMinchartData(uint32_t id, int64_t from_time,
                                                                    int32_t rows, bool push, uint32_t tag) {
    auto result = std::make_shared<stMinchartFetchData>();
    const qvtime from = time_t_to_qvtime(from_time);
    const ChartDataServices& s = chartDataServices();
    bool starts_at_open = false;
    {
        GuardedLock<qvmutex> lock(_mutex);
        try {
            stMinDayBuffer& b = Buffer(id);
            // Marks the buffer as used; ReleaseIdle compares this time with its threshold.
            b.last_fetch = s.now();
            result->time = static_cast<int64_t>(b.time);
            const auto& minutes = b.minutes;
            if (!minutes.empty()) {
                result->begin_time = static_cast<int64_t>(minutes.begin()->first);
                result->end_time = static_cast<int64_t>(minutes.rbegin()->first);
                result->total_count = static_cast<int32_t>(minutes.size());
                if (!push) {
                    auto c = s.fetchCommodity(id);
                    if (c && c->id == id) {
                        auto ex = s.fetchExchange(c->exchange);
                        // Without exchange data the open is taken as minute 570, which is 09:30.
                        // The flag tells the request below whether the held minutes reach back to
                        // the start of the session.
                        const int32_t open = ex ? ex->min_index_begin : 570;
                        starts_at_open = chartdata::MinuteOfDay(minutes.begin()->first) == open;
                    }
                }
            }
            // Widening to 64 bits before abs keeps the smallest int32_t from overflowing.
            const size_t want = static_cast<size_t>(std::abs(static_cast<int64_t>(rows)));
            auto exact = minutes.find(from);
            if (want > 0 && exact != minutes.end()) {
                if (rows < 0) {
                    // The check for begin() comes before the step back, since decrementing begin()
                    // is undefined.
                    for (auto it = exact;; --it) {
                        result->items.push_front(it->second);
                        if (result->items.size() >= want || it == minutes.begin()) break;
                    }
                } else {
                    for (auto it = exact; it != minutes.end() && result->items.size() < want; ++it)
                        result->items.push_back(it->second);
                }
            } else if (want > 0 && !minutes.empty()) {
                if (rows < 0) {
                    if (from >= minutes.begin()->first) {
                        for (auto it = minutes.rbegin(); it != minutes.rend() && result->items.size() < want;
                             ++it)
                            if (it->first <= from) result->items.push_front(it->second);
                    }
                } else if (from <= minutes.rbegin()->first) {
                    for (auto it = minutes.begin(); it != minutes.end() && result->items.size() < want; ++it)
                        if (it->first >= from) result->items.push_back(it->second);
                }
            }
            result->count = static_cast<int32_t>(result->items.size());
            // AddQuote also writes these three values, but they are not reported while begin_time
            // is still unset, that is before an answer has set the day's bounds.
            if (b.begin_time != kQvtimeUnset) {
                result->last_close = b.last_close;
                result->high = b.high;
                result->low = b.low;
            }
            if (!result->items.empty()) {
                // True when the returned range touches the start of the last stored answer;
                // fetch_end does the same for its end. Seconds are ignored, as a minute begun by a
                // quote carries the quote's own time.
                result->fetch_begin =
                    b.begin_time != kQvtimeUnset &&
                    chartdata::SameMinute(static_cast<qvtime>(result->items.front().time), b.begin_time);
                result->fetch_end =
                    b.end_time != kQvtimeUnset &&
                    chartdata::SameMinute(static_cast<qvtime>(result->items.back().time), b.end_time);
            }
        } catch (...) {
            fgapi::reportDropped("CMinDataMgr::FetchMinchartData");
        }
    }
    if (s.requestOption() && !push && chartdata::ValidId(id)) {
        const std::string text = TagText(tag);
        const size_t want = static_cast<size_t>(std::abs(static_cast<int64_t>(rows)));
        // A start of kQvtimeMax with negative rows means the newest minutes, which may always have
        // grown, so a request goes out even when enough rows were found.
        if (from == kQvtimeMax && rows < 0) {
            // Held from the open on, the day needs just its tail: the request runs forward from
            // the newest minute, which is asked for again as it may still be changing. Otherwise
            // it counts back from 1440, one past the day's last minute, 1439.
            if (!result->items.empty() && starts_at_open) {
                SendMinRequest(id, chartdata::MinuteOfDay(static_cast<qvtime>(result->items.back().time)),
                               1440, text);
            } else {
                SendMinRequest(id, 1440, rows, text);
            }
        } else if (result->items.size() < want) {
            SendMinRequest(id, chartdata::MinuteOfDay(from), rows, text);
        }
    }
    return result;
}

// Joins the live day with earlier days. A start of kQvtimeMax gives the live day plus, for days
// below -1, history before it; another start with positive days reads forward from the live day;
// with zero or negative days it reads history alone.
std::shared_ptr<stMinchartFetchData> CMinDataMgr::FetchMinchartData2(uint32_t id, int64_t from_time,
                                                                     int32_t days, bool push, uint32_t tag,
                                                                     bool match_start_date) {
    const ChartDataServices& s = chartDataServices();
    const qvtime from = time_t_to_qvtime(from_time);
    auto commodity = s.fetchCommodity(id);
    std::shared_ptr<stExchangeInfo> exchange =
        (commodity && commodity->id == id) ? s.fetchExchange(commodity->exchange) : nullptr;
    const uint16_t market = (commodity && commodity->id == id) ? commodity->market : 0;
    const qvtime market_day = chartdata::DayOf(static_cast<qvtime>(s.marketStatus(market).time));

    std::shared_ptr<stMinchartFetchData> result;
    int32_t rows = 0;
    int32_t wanted_days = 0;  // negative: earlier days wanted
    qvtime history_from = 0;
    bool history = true;
    const bool history_only = from != kQvtimeMax && days <= 0;
    if (from == kQvtimeMax) {
        rows = -1440;
        // Tag 0 goes with the live-day request, while the caller's own tag goes with the history
        // request below.
        result = FetchMinchartData(id, from_time, rows, push, 0);
        if (days < -1) {
            // The live day counts as one of the wanted days: -5 leaves -4, so four earlier days
            // are collected.
            wanted_days = days + 1;
            history_from = chartdata::PreviousDay(market_day);
            // History starts before the trading day of the first live minute, so an evening
            // session that belongs to the next day is not taken for the day before. With no live
            // minutes the market's own day is the reference.
            if (!result->items.empty()) {
                history_from = chartdata::PreviousDay(
                    TradingDay(static_cast<qvtime>(result->items.front().time), exchange.get()));
            }
        } else {
            history = false;
        }
    } else if (days > 0) {
        rows = 1440;
        result = FetchMinchartData(id, from_time, rows, push, 0);
        history = false;
    } else {
        result = std::make_shared<stMinchartFetchData>();
        wanted_days = days;
        history_from = chartdata::DayOf(from);
    }

    if (history) {
        // wanted_days is zero or negative here, so the negation gives the number of days to
        // collect; with 0 nothing is collected or requested.
        const size_t want = static_cast<size_t>(-static_cast<int64_t>(wanted_days));
        size_t collected = 0;
        qvtime last_day = 0;
        {
            GuardedLock<qvmutex> lock(_history_mutex);
            try {
                auto& days_map = _history[id];
                auto held = days_map.find(history_from);
                if (held != days_map.end() && wanted_days < 0) {
                    // Steps through neighbouring days in the map, newest first, so dates with no
                    // stored day, such as a weekend, are passed over and do not count.
                    for (auto it = held;; --it) {
                        const stMinDayBuffer& day = it->second;
                        PutFront(*result, day);
                        // An unset bound is no bound: the day's own takes its place.
                        if (static_cast<qvtime>(result->begin_time) == kQvtimeUnset ||
                            day.begin_time < static_cast<qvtime>(result->begin_time))
                            result->begin_time = static_cast<int64_t>(day.begin_time);
                        if (day.end_time > static_cast<qvtime>(result->end_time))
                            result->end_time = static_cast<int64_t>(day.end_time);
                        // With a live day in the result its last_close must stay. For history
                        // alone, each older day overwrites the value, so the earliest collected
                        // day decides it.
                        if (history_only) result->last_close = day.last_close;
                        last_day = day.time;
                        ++collected;
                        if (it == days_map.begin() || collected >= want) break;
                    }
                } else if (!match_start_date && !days_map.empty() && wanted_days < 0) {
                    for (auto it = days_map.rbegin(); it != days_map.rend() && collected < want; ++it) {
                        if (it->first > history_from) continue;
                        PutFront(*result, it->second);
                        last_day = it->second.time;
                        ++collected;
                    }
                }
            } catch (...) {
                fgapi::reportDropped("CMinDataMgr::FetchMinchartData2");
            }
        }
        // Counted again because the live fetch set count before the history was put in front.
        result->count = static_cast<int32_t>(result->items.size());
        if (s.requestOption() && !push && chartdata::ValidId(id) && collected < want) {
            const qvtime start =
                collected == 0 ? history_from : chartdata::PreviousDay(TradingDay(last_day, exchange.get()));
            // The negative sign keeps the direction: with 4 days wanted and 1 collected this is
            // -3, counted back from the day before the oldest one collected.
            const int32_t missing = static_cast<int32_t>(collected) - static_cast<int32_t>(want);
            // The division drops the nine decimal digits for the time of day and leaves the date
            // that the request takes.
            s.requestHisMin(market, id, static_cast<uint32_t>(start / 1000000000ULL), match_start_date,
                            missing, TagText(tag), false);
        }
    }

    if (s.writeLogLevel() != 0) {
        std::string line = "FetchMinchartData, cID:" + std::to_string(id) +
                           ", tbegin:" + std::to_string(from) + ", rows:" + std::to_string(rows) +
                           ", push:" + std::to_string(push ? 1 : 0) +
                           ", iFetchAmount:" + std::to_string(result->count) +
                           ", fetch_begin:" + std::to_string(result->fetch_begin ? 1 : 0) +
                           ", fetch_end:" + std::to_string(result->fetch_end ? 1 : 0) +
                           ", last_close:" + std::to_string(result->last_close) + "\r\n";
        int n = 0;
        // Every returned minute is written, so with logging on the text grows with the number of
        // days fetched.
        for (const auto& m : result->items) {
            line += std::to_string(n++) + "\t" + std::to_string(m.time) + "," + std::to_string(m.price) + ",";
        }
        line += "\r\n";
        g_write_log(false, ".di.log", line);
    }
    return result;
}

// Drops a commodity's live day and history together when its last fetch is older than the
// threshold and nobody attends to it. Stores and quotes do not renew last_fetch, so arriving data
// alone does not keep a buffer.
void CMinDataMgr::ReleaseIdle(qvtime threshold) {
    GuardedLock<qvmutex> lock(_mutex);
    try {
        for (auto it = _day_buffers.begin(); it != _day_buffers.end();) {
            const uint32_t id = it->first.id;
            if (it->second.last_fetch < threshold &&
                !chartDataServices().checkAttend(id, kMinKind, kMinPeriod)) {
                {
                    // Taken while _mutex is held; code that needs both locks must keep this order,
                    // or two threads could block each other.
                    GuardedLock<qvmutex> history_lock(_history_mutex);
                    _history.erase(id);
                }
                it = _day_buffers.erase(it);
            } else {
                ++it;
            }
        }
    } catch (...) {
        fgapi::reportDropped("CMinDataMgr::ReleaseIdle");
    }
}

// Finds a commodity's history through its live buffer and removes both. Ids that the lookup no
// longer knows are skipped, as their market can't be told.
void CMinDataMgr::ClearMarket(uint16_t market) {
    GuardedLock<qvmutex> lock(_mutex);
    try {
        for (auto it = _day_buffers.begin(); it != _day_buffers.end();) {
            const uint32_t id = it->first.id;
            auto c = chartDataServices().fetchCommodity(id);
            if (c && c->id == id && c->market == market) {
                {
                    GuardedLock<qvmutex> history_lock(_history_mutex);
                    _history.erase(id);
                }
                it = _day_buffers.erase(it);
            } else {
                ++it;
            }
        }
    } catch (...) {
        fgapi::reportDropped("CMinDataMgr::ClearMarket");
    }
}

// Adds one quote to its minute in the live day. Amount and volume are summed, so passing the same
// quote twice would count it twice, while last_close, high and low are simply replaced by the
// quote's values.
void CMinDataMgr::AddQuote(const std::shared_ptr<stCommodity>& commodity, const stQuoteExt& ext) {
    const stQuote_T& q = ext.quote;
    GuardedLock<qvmutex> lock(_mutex);
    try {
        stMinDayBuffer& b = Buffer(q.cid);
        b.last_close = q.last_close;
        b.high = q.high;
        b.low = q.low;
        uint16_t index = qvtime_to_min_index(q.time, q.time);
        // In market 1 quotes before 09:30 are gathered in the opening minute: 09:25 is minute 565
        // and becomes 570, with the five low bits kept.
        if (commodity && commodity->market == 1 && (index >> 5) < 570)
            index = static_cast<uint16_t>(570 << 5 | (index & 31));
        stMinute_T fresh;  // a new minute: no time, no price, no average yet
        fresh.time = static_cast<int64_t>(kQvtimeMax);
        fresh.price = kNoPrice;
        fresh.average = kNoPrice;
        // An existing minute is left as it is; a new one starts with kNoPrice, which the test
        // below uses to tell the first quote from later ones.
        stMinute_T& slot = b.minutes.try_emplace(minindex_to_qvtime(index, q.time), fresh).first->second;
        const int64_t last_volume = static_cast<int64_t>(q.last_volume);
        if (slot.price == kNoPrice) {
            // The first quote's exact time is kept in the slot, while the map key stays the time
            // made from the minute index. The average remains kNoPrice until a stored answer
            // replaces the minute.
            slot.time = static_cast<int64_t>(q.time);
            slot.price = q.last;
            slot.amount = static_cast<int64_t>(ext.amount_delta);
            slot.volume = last_volume;
            slot.open_interest = 0;
        } else {
            slot.price = q.last;
            slot.amount += static_cast<int64_t>(ext.amount_delta);
            slot.volume += last_volume;
        }
    } catch (...) {
        fgapi::reportDropped("CMinDataMgr::AddQuote");
    }
}

bool CMinDataMgr::HasDayBuffer(uint32_t id) {
    GuardedLock<qvmutex> lock(_mutex);
    return _day_buffers.count(stChartBufferKey{id, kMinKind, 0}) != 0;
}

// Returns a copy, so the caller can read it without the lock. It uses find and not Buffer, so that
// looking does not create an entry.
stMinDayBuffer CMinDataMgr::DayBuffer(uint32_t id) {
    GuardedLock<qvmutex> lock(_mutex);
    auto it = _day_buffers.find(stChartBufferKey{id, kMinKind, 0});
    return it == _day_buffers.end() ? stMinDayBuffer{} : it->second;
}

size_t CMinDataMgr::HistoryDayCount(uint32_t id) {
    GuardedLock<qvmutex> history_lock(_history_mutex);
    auto it = _history.find(id);
    return it == _history.end() ? 0 : it->second.size();
}
