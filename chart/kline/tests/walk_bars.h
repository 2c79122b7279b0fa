#pragma once
// A seeded random walk of daily bars with two-decimal prices, for the K-line
// tests and benchmarks. No test framework here.

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <random>
#include <vector>

#include "datahelpers/qvtime.h"
#include "feedgate/api/chart_records.h"

namespace klinetest {

// Midnight China time of day `day` counted from 3 January 2000.
inline std::int64_t walkDay(int day) {
    std::tm tm{};
    tm.tm_year = 2000 - 1900;
    tm.tm_mon = 0;
    tm.tm_mday = 3 + day;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// A walk of `n` daily bars from 12.00 with two-decimal prices; the same
// every run.
inline std::vector<stHistory_T> walkBars(int n, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::normal_distribution<double> step(0.0, 0.018);
    std::uniform_real_distribution<double> spread(0.002, 0.02);
    std::vector<stHistory_T> bars;
    double close = 12.0;
    for (int i = 0; i < n; ++i) {
        stHistory_T bar;
        bar.time = time_t_to_qvtime(walkDay(i));
        const double open = close * (1 + step(random) * 0.3);
        const double next = std::max(1.0, close * (1 + step(random)));
        const double high = std::max(open, next) * (1 + spread(random));
        const double low = std::min(open, next) * (1 - spread(random));
        bar.last_close = static_cast<std::int32_t>(close * 100 + 0.5);
        bar.open = static_cast<std::int32_t>(open * 100 + 0.5);
        bar.close = static_cast<std::int32_t>(next * 100 + 0.5);
        bar.high = std::max({bar.open, bar.close, static_cast<std::int32_t>(high * 100 + 0.5)});
        bar.low = std::min({bar.open, bar.close, static_cast<std::int32_t>(low * 100 + 0.5)});
        bar.volume = static_cast<std::int64_t>(400000 + 300000 * spread(random) * 50);
        bar.amount = static_cast<std::int64_t>(bar.volume * next);
        bars.push_back(bar);
        close = next;
    }
    return bars;
}

}  // namespace klinetest
