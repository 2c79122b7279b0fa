/*
 * Feeds the time-share tests with made-up minutes and records what the code under test asks for.
 * The free functions build minute vectors, which MinuteApi::answer queues per goods id.
 * Constructing a MinuteApi installs its callbacks and its clock; each minute fetch then logs its
 * arguments and takes the oldest queued answer, so a test has to queue answers before the call
 * that fetches them. Nothing is pushed by itself: a test fires the signals or sends the messages.
 * The destructor installs an empty API and clears the time source.
 */
#pragma once
// A recording stand-in of the data API for the minute data: goods records,
// exchanges, queued minute answers and the pull, push and event signals,
// fired by the tests as the data API's callback thread would.


#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "chart_data_api.h"
#include "datahelpers/qvtime.h"

namespace tstest {

// A share's trading day and the five trading days the tests walk through.
inline const std::vector<std::pair<int, int>> kDay = {{930, 1130}, {1300, 1500}};
inline constexpr std::int64_t kDates[] = {20261208, 20261209, 20261210, 20261211, 20261214};

// Packs date and minute into one decimal number whose last five digits, seconds and milliseconds,
// stay zero: 20261214 and 1459 give 20261214145900000.
inline std::int64_t at(std::int64_t yyyymmdd, int hhmm) { return yyyymmdd * 1000000000 + hhmm * 100000LL; }

inline stMinute_T minute(std::int64_t time, int price, std::int64_t volume = 100, std::int64_t amount = -1) {
    stMinute_T m;
    m.time = time;
    m.price = price;
    m.volume = volume;
    m.amount = amount < 0 ? price * volume / 100 : amount;  // currency: prices are in cents
    m.average = price;
    return m;
}

// Minutes every minute of the intervals [from, to) (hhmm) of one date.
inline std::vector<stMinute_T> day(std::int64_t yyyymmdd, std::vector<std::pair<int, int>> intervals, int price) {
    // Both ends must be real hhmm minutes: the loop stops on equality, so it would run past an end
    // it steps over. After 959 comes 1000, not 960; 930 to 1130 gives 120 minutes, and the price
    // rises by one cent per minute across all intervals.
    std::vector<stMinute_T> out;
    for (auto [from, to] : intervals)
        for (int t = from; t != to;) {
            out.push_back(minute(at(yyyymmdd, t), price++));
            t = t % 100 == 59 ? (t / 100 + 1) * 100 : t + 1;
        }
    return out;
}

// A day of minutes whose price walks from `start` (seeded, repeatable),
// with volumes and amounts that move with it.
inline std::vector<stMinute_T> walk(std::int64_t yyyymmdd, std::vector<std::pair<int, int>> intervals, int start,
                                    unsigned seed) {
    auto out = day(yyyymmdd, intervals, start);
    std::uint32_t state = seed * 2654435761u + 1;
    // The running price stays a double and just the stored one is cut to whole cents, so the
    // fractions of the steps are not lost. With start 1000 the random part of a step lies within 2
    // cents and the slow sine adds at most 0.6.
    double price = start;
    for (auto& m : out) {
        state = state * 1664525u + 1013904223u;
        const double r = static_cast<double>(state >> 8) / static_cast<double>(1u << 24) - 0.5;
        price += r * start * 0.004 + std::sin(static_cast<double>(&m - out.data()) / 37.0) * start * 0.0006;
        m.price = static_cast<std::int32_t>(price);
        m.volume = 2000 + static_cast<std::int64_t>((state >> 4) % 9000);
        m.amount = m.price * m.volume / 100;
        m.average = m.price;
    }
    return out;
}

struct MinuteCall {
    std::uint32_t id;
    std::int64_t time;
    int days;
    bool request;
    bool single_day;
};

class MinuteApi {
public:
    MinuteApi() {
        // The callbacks capture this, so the object must stay where it was built until the
        // destructor has replaced them; a copy would still feed the first object's members.
        ChartDataApi api;
        api.fetchCommodity = [this](std::uint32_t id) -> std::shared_ptr<stCommodity> {
            auto it = goods.find(id);
            return it == goods.end() ? nullptr : std::make_shared<stCommodity>(it->second);
        };
        api.fetchExchangeInfo = [this](std::uint16_t e) -> std::shared_ptr<stExchangeInfo> {
            auto it = exchanges.find(e);
            return it == exchanges.end() ? nullptr : std::make_shared<stExchangeInfo>(it->second);
        };
        api.fetchMinchart2 = [this](std::uint32_t id, std::int64_t time, int days, bool request, unsigned,
                                    bool single) -> std::shared_ptr<stMinchartFetchData> {
            // Logged before the queue is looked at, so a fetch that gets null is counted too.
            calls.push_back({id, time, days, request, single});
            auto& queue = answers[id];
            if (queue.empty()) return nullptr;
            auto a = queue.front();
            queue.pop_front();
            return a;
        };
        // One list holds both directions in call order: goods 3 attended and released again reads
        // 3, -3.
        api.attendAddRef = [this](std::uint32_t id, eDataType_T, eTimePeriod_T) { attends.push_back(int(id)); };
        api.attendRelease = [this](std::uint32_t id, eDataType_T, eTimePeriod_T) { attends.push_back(-int(id)); };
        api.pullRegister = [this](eDataType_T, const DataArrivalSlot& s) { return pull.connect(s); };
        api.pushRegister = [this](eDataType_T, const DataArrivalSlot& s) { return push.connect(s); };
        api.eventNoticeRegister = [this](const EventNoticeSlot& s) { return notice.connect(s); };
        setChartDataApi(api);
        datahelpers::setTimeSource(&MinuteApi::now);
    }
    ~MinuteApi() {
        setChartDataApi(ChartDataApi{});
        datahelpers::setTimeSource(nullptr);
    }

    // Exchange e with sessions given as hhmm pairs.
    void exchange(std::uint16_t e, std::vector<std::pair<int, int>> sessions) {
        stExchangeInfo info;
        info.interval_count = static_cast<int>(sessions.size());
        for (std::size_t i = 0; i < sessions.size(); ++i) {
            // Turns hhmm into minutes since midnight: 930 gives 9 * 60 + 30 = 570 and 1500 gives
            // 900.
            info.open_begin[i] = sessions[i].first / 100 * 60 + sessions[i].first % 100;
            info.open_end[i] = sessions[i].second / 100 * 60 + sessions[i].second % 100;
        }
        exchanges[e] = info;
    }
    void commodity(std::uint32_t id, std::uint16_t e, int type = 1, std::u16string name = u"Goods",
                   std::uint32_t scale = 100) {
        stCommodity c;
        c.id = id;
        c.exchange = e;
        c.type = type;
        c.scale = scale;
        for (std::size_t i = 0; i < name.size() && i < 31; ++i) c.name[i] = name[i];
        goods[id] = c;
    }
    void answer(std::uint32_t id, const std::vector<stMinute_T>& minutes, int last_close) {
        auto a = std::make_shared<stMinchartFetchData>();
        a->items.assign(minutes.begin(), minutes.end());
        a->count = static_cast<int>(minutes.size());
        a->last_close = last_close;
        a->high = a->low = INT32_MAX;
        if (!minutes.empty()) a->end_time = minutes.back().time;
        answers[id].push_back(a);
    }

    // The clock of the minute conversions: 2026-12-14 10:00 UTC+8.
    static std::int64_t now() { return clock; }
    // Shared by all instances and not reset by the constructor, so a test that moves it has to put
    // it back.
    static inline std::int64_t clock = 1797213600;

    std::map<std::uint32_t, stCommodity> goods;
    std::map<std::uint16_t, stExchangeInfo> exchanges;
    std::map<std::uint32_t, std::deque<std::shared_ptr<stMinchartFetchData>>> answers;
    std::vector<MinuteCall> calls;
    std::vector<int> attends;
    boost::signals2::signal<DataArrivalSignature> pull, push;
    boost::signals2::signal<EventNoticeSignature> notice;
};

}  // namespace tstest
