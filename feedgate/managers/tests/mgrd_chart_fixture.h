/*
 * Swaps the service hooks of the chart managers for lambdas bound to the fixture, so a test can
 * steer what a manager sees and read back what it asked for. The request hooks append to sent and
 * answer -1 for market 0, otherwise 0. The clock, the request option, the market time and the
 * attend set are read at call time, so a test may change them between two calls. The services are
 * shared by the whole process, hence the reset both before and after a test.
 */
#pragma once
// Test services for the chart data managers: a small commodity table, an
// exchange, a market status, a settable clock and attend set, and recorders
// in place of the network IO's request builders.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "feedgate/managers/min_data_mgr.h"

namespace mgrd {

// One request a manager filed: the builder's name and its arguments.
struct SentRequest {
    // The recorders fill this struct by position, so the order of the fields must stay in step
    // with their braces.
    std::string form;  // "min", "minpush", "hismin", "deal", "dealpush", "pricestat", "monitor"
    uint16_t market = 0;
    uint32_t id = 0;
    int64_t start = 0;  // minute index, start time or start date
    int32_t rows = 0;   // rows or days
    std::string text;
    bool push = false;
    bool match = false;
};

constexpr uint32_t kStock = 600000;   // market 1, exchange 1 (opens 09:30)
constexpr uint32_t kPushed = 700001;  // market 2: the push path
constexpr uint32_t kFuture = 800001;  // market 3, exchange 3 (night session 21:00-02:30)
constexpr uint32_t kUnknown = 123456;

class ChartFixture : public ::testing::Test {
protected:
    void SetUp() override {
        resetChartDataServices();
        ChartDataServices& s = chartDataServices();
        s.fetchCommodity = [](uint32_t id) {
            auto c = std::make_shared<stCommodity>();
            // The commas make one statement of the three assignments, so the condition covers them
            // all. An id outside the table still gets a non-null commodity, with its fields at
            // their defaults.
            if (id == kStock) c->id = id, c->market = 1, c->exchange = 1;
            if (id == kPushed) c->id = id, c->market = 2, c->exchange = 1;
            if (id == kFuture) c->id = id, c->market = 3, c->exchange = 3;
            return c;
        };
        s.fetchExchange = [](uint32_t ex) {
            auto e = std::make_shared<stExchangeInfo>();
            e->code = static_cast<int32_t>(ex);
            if (ex == 3) {
                // The night session starts at minute 1260 and its first interval runs past
                // midnight. Any code other than 3 gets the plain day session below.
                e->min_index_begin = 21 * 60;
                e->open_interval[0] = "2100-0230";
                e->open_interval[1] = "0900-1500";
            } else {
                e->open_interval[0] = "0930-1130";
                e->open_interval[1] = "1300-1500";
            }
            // Must follow the assignments above, since it works on the interval strings just
            // written.
            ParseOpenIntervals(*e);
            return e;
        };
        s.marketStatus = [this](uint16_t market) {
            stMarketStatus_T st;
            st.market_id = market;
            st.time = static_cast<int64_t>(marketTime);
            return st;
        };
        s.writeLogLevel = [] { return 0; };
        s.requestOption = [this] { return requestOption; };
        s.checkAttend = [this](uint32_t id, uint32_t kind, uint32_t period) {
            // Matches the whole triple: the same id under another kind or period counts as not
            // attended.
            return attended.count({id, kind, period}) != 0;
        };
        s.now = [this] { return now; };
        s.requestMin = [this](uint16_t m, uint32_t id, uint16_t idx, uint16_t off, int32_t rows,
                              const std::string& t, bool push) {
            // The minute index sits above five bits of offset: 09:33 is minute 573, recorded with
            // offset 0 as 573 << 5 = 18336.
            sent.push_back({"min", m, id, idx << 5 | off, rows, t, push});
            return m == 0 ? -1 : 0;
        };
        s.requestMinPush = [this](uint16_t m, uint32_t id, uint16_t idx, uint16_t off, int32_t rows,
                                  const std::string& t) {
            // This builder has no push argument, so the record always says true.
            sent.push_back({"minpush", m, id, idx << 5 | off, rows, t, true});
            return m == 0 ? -1 : 0;
        };
        s.requestHisMin = [this](uint16_t m, uint32_t id, uint32_t date, bool match, int32_t days,
                                 const std::string& t, bool push) {
            // The date goes into start and the days into rows; match is the last field and stays
            // false for the other forms.
            sent.push_back({"hismin", m, id, date, days, t, push, match});
            return m == 0 ? -1 : 0;
        };
        s.requestDeal = [this](uint16_t m, uint32_t id, int64_t start, int32_t rows, const std::string& t,
                               bool push) {
            sent.push_back({"deal", m, id, start, rows, t, push});
            return m == 0 ? -1 : 0;
        };
        s.requestDealPush = [this](uint16_t m, uint32_t id, int64_t start, int32_t rows,
                                   const std::string& t) {
            sent.push_back({"dealpush", m, id, start, rows, t, true});
            return m == 0 ? -1 : 0;
        };
        s.requestPriceStat = [this](uint16_t m, uint32_t id, int64_t time, const std::string& t, bool push) {
            sent.push_back({"pricestat", m, id, time, 0, t, push});
            return m == 0 ? -1 : 0;
        };
        s.requestMarketMonitor = [this](uint16_t m, int64_t start, int32_t rows, const std::string& t,
                                        bool push) {
            // The request concerns a whole market, so the id is recorded as 0.
            sent.push_back({"monitor", m, 0, start, rows, t, push});
            return m == 0 ? -1 : 0;
        };
    }
    // The lambdas hold this, so they must be gone before the fixture object is destroyed.
    void TearDown() override { resetChartDataServices(); }

    bool requestOption = true;
    // Decimal digits from year down to milliseconds: this is 2024-01-05 10:00:00.000.
    qvtime now = 20240105100000000ULL;
    qvtime marketTime = 20240105093000000ULL;
    std::set<std::tuple<uint32_t, uint32_t, uint32_t>> attended;
    std::vector<SentRequest> sent;
};

// Seconds of a decimal timestamp, for the from-time arguments.
inline int64_t Secs(qvtime t) {
    return qvtime_to_time_t(t);
}

}  // namespace mgrd
