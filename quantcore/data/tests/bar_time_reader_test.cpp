// The bar-time reader answers exactly as qvtime_to_time_t for every bar of a
// series, in zones with and without summer time, across the changes, and for
// fields the exact way normalises or refuses.
#include "quantcore/data/bar_time_reader.h"

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testkit/support/test_environment.h"

namespace {

qvtime barTimeOf(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return ((((static_cast<qvtime>(y) * 100 + mo) * 100 + d) * 100 + h) * 100 + mi) * 100000ULL +
           static_cast<qvtime>(s) * 1000 + ms;
}

// Every calendar day of [from, to] at the given hour, then the odd fields.
std::vector<qvtime> barTimeSeries(int fromYear, int toYear, int hour) {
    std::vector<qvtime> out;
    for (int y = fromYear; y <= toYear; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= 31; ++d) out.push_back(barTimeOf(y, m, d, hour));  // 31 Feb and the like included
    return out;
}

TEST(BarTimeReader, AnswersAsTheExactConversion) {
    // POSIX rules need no zone files.
    std::vector<std::string> zones = {"CST-8", "UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0",
                                      "<+0545>-5:45"};
    if (std::filesystem::exists("/usr/share/zoneinfo/Europe/Moscow")) zones.push_back(":Europe/Moscow");
    std::vector<std::vector<qvtime>> series = {
        barTimeSeries(2019, 2021, 0),
        barTimeSeries(2024, 2024, 15),
        // Moscow's standard offset changed in 2011 and 2014 (with zone files only).
        barTimeSeries(2010, 2015, 2),
        // Minutes through the spring-forward and fall-back hours of both summer-time zones.
        {},
        // Out of the answered range, milliseconds, and fields past their limits.
        {barTimeOf(1969, 12, 31, 23, 59, 59), barTimeOf(1970, 1, 2), barTimeOf(2024, 5, 6, 9, 30, 0, 999),
         barTimeOf(2024, 5, 6, 24, 0), barTimeOf(2024, 5, 6, 9, 60), barTimeOf(2024, 5, 6, 9, 30, 61),
         barTimeOf(2024, 0, 10), barTimeOf(2024, 13, 1), barTimeOf(3001, 1, 1), barTimeOf(2024, 5, 7), 0},
    };
    for (int day : {10, 31})
        for (int month : {3, 10, 11})
            for (int minute = 0; minute < 24 * 60; minute += 15)
                series[2].push_back(barTimeOf(2024, month, month == 11 ? 3 : day, minute / 60, minute % 60));
    for (const std::string& zone : zones) {
        testkit::ScopedEnv tz("TZ", zone);
        tzset();
        // Later passes answer from what the first one remembered: the whole
        // series again, then a later start with gaps (a late listing with
        // suspended days).
        for (int pass = 0; pass < 3; ++pass)
            for (size_t s = 0; s < series.size(); ++s) {
                quantcore::BarTimeReader reader;
                const size_t from = pass == 2 ? 5 : 0, stride = pass == 2 ? 3 : 1;
                for (size_t i = from; i < series[s].size(); i += stride) {
                    const qvtime t = series[s][i];
                    ASSERT_EQ(reader(t), qvtime_to_time_t(t)) << zone << " series " << s << " pass " << pass << " " << t;
                }
            }
    }
    tzset();
}

}  // namespace
