/*
 * Replaces the chart's data API with functions that answer at once from a list of bars in memory.
 * After install(), a K-line request is first recorded in calls and then served by answer(), while
 * attends, urls and notices let a test check subscriptions and web requests and send notices
 * itself. The installed functions hold a pointer to this object, so it must stay in place and
 * alive for as long as the API may be called.
 */
#pragma once
// A recording data API serving a fixed series of daily bars, for the chart
// data tests.
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <gtest/gtest.h>

#include "chart_data_api.h"
#include "datahelpers/qvtime.h"

namespace charttest {

struct FetchCall {
    std::int64_t time;
    int count;
    int mode;
    bool push;
};

// A data service holding `available` daily bars; answers like the real one:
// a negative count gives the bars up to and including the time, a positive
// count the bars from the time on.
class FakeHistory {
public:
    explicit FakeHistory(int available, int type = 1) : FakeHistory(consecutiveDays(available), type) {}
    // Bars on the given day numbers (day 0 is 3 January 2000).
    FakeHistory(const std::vector<int>& days, int type) : type_(type) {
        // Prices repeat every 50 days but the volume does not, so the volume identifies a bar: day
        // 53 opens at 1003 with volume 153. The days must ascend, because answer() relies on the
        // order of bars.
        for (int day : days) {
            const int i = day;
            stHistory_T bar;
            bar.time = time_t_to_qvtime(dayTime(day));
            bar.open = 1000 + i % 50;
            bar.close = 1005 + i % 50;
            bar.high = 1010 + i % 50;
            bar.low = 990 + i % 50;
            bar.last_close = 1000;
            bar.volume = 100 + i;
            bars.push_back(bar);
        }
    }

    void install() {
        ChartDataApi api;
        api.fetchCommodity = [this](std::uint32_t id) {
            auto c = std::make_shared<stCommodity>();
            c->id = id;
            c->type = type_;
            c->scale = 100;
            c->code[0] = u'6';
            c->code[1] = u'0';
            return c;
        };
        // The goods and period are ignored; push and the ex-rights mode are recorded but do not
        // change the answer.
        api.fetchKchart = [this](std::uint32_t, eTimePeriod_T, stDividedInfo_T divided, std::int64_t time, int count,
                                 bool push) {
            calls.push_back({time, count, divided.mode, push});
            return answer(time, count);
        };
        // A running balance: it is back at 0 once each attend has been released.
        api.attendAddRef = [this](std::uint32_t, eDataType_T, eTimePeriod_T) { ++attends; };
        api.attendRelease = [this](std::uint32_t, eDataType_T, eTimePeriod_T) { --attends; };
        api.fetchUrl = [this](unsigned id, std::string url, int mode) {
            urls.push_back(url);
            EXPECT_EQ(mode, 1000);
            (void)id;
            // Incremented before it is returned, so the first request gets 41.
            return ++urlRequest;
        };
        api.eventNoticeRegister = [this](const EventNoticeSlot& slot) { return notices.connect(slot); };
        setChartDataApi(api);
    }

    std::shared_ptr<stKchartFetchData> answer(std::int64_t time, int count) const {
        auto answer = std::make_shared<stKchartFetchData>();
        std::vector<std::size_t> picked;
        if (count < 0) {
            // Walks from the newest bar back and inserts at the front, so the result is in
            // ascending order: -3 at the time of bar 6 gives bars 4, 5, 6.
            for (std::size_t i = bars.size(); i-- > 0 && static_cast<int>(picked.size()) < -count;)
                if (qvtime_to_time_t(bars[i].time) <= time) picked.insert(picked.begin(), i);
        } else {
            for (std::size_t i = 0; i < bars.size() && static_cast<int>(picked.size()) < count; ++i)
                if (qvtime_to_time_t(bars[i].time) >= time) picked.push_back(i);
        }
        for (auto i : picked) answer->items.push_back(bars[i]);
        answer->count = static_cast<int>(answer->items.size());
        // Set when the first held bar is in the answer. The empty check protects front() and
        // leaves both flags false when nothing was picked, as with a count of 0.
        answer->fetch_begin = !picked.empty() && picked.front() == 0;
        answer->fetch_end = !picked.empty() && picked.back() == bars.size() - 1;
        return answer;
    }

    std::int64_t timeOf(std::size_t i) const { return qvtime_to_time_t(bars[i].time); }

    static std::int64_t dayTime(int day) {
        std::tm tm{};
        tm.tm_year = 2000 - 1900;
        tm.tm_mon = 0;
        // mktime carries days past the end of the month, so day 40 becomes January 43, which is 12
        // February.
        tm.tm_mday = 3 + day;
        tm.tm_isdst = -1;
        return std::mktime(&tm);
    }
    static std::vector<int> consecutiveDays(int n) {
        std::vector<int> days;
        for (int i = 0; i < n; ++i) days.push_back(i);
        return days;
    }

    std::vector<stHistory_T> bars;
    std::vector<FetchCall> calls;
    std::vector<std::string> urls;
    boost::signals2::signal<EventNoticeSignature> notices;
    int attends = 0;
    int urlRequest = 40;

private:
    int type_;
};


}  // namespace charttest
