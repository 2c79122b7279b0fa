#include "quantcore/data/bar_time_reader.h"

#include <ctime>

namespace quantcore {
namespace {

// The latest second the exact conversion answers for.
constexpr int64_t kBarTimeLastSecond = 32535215999LL;

// Days from 1970-01-01 of a proleptic Gregorian date (month 1..12).
int64_t daysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int64_t civilSeconds(const std::tm& f) {
    return daysFromCivil(f.tm_year + 1900LL, f.tm_mon + 1, f.tm_mday) * 86400 + f.tm_hour * 3600 + f.tm_min * 60 +
           f.tm_sec;
}

bool sameFields(const std::tm& a, const std::tm& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
           a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

}  // namespace

int64_t BarTimeReader::operator()(qvtime t) {
    const std::tm fields = qvtime_to_tm(t);
    if (m_known) {
        const int64_t candidate = civilSeconds(fields) - m_offset;
        if (candidate >= 0 && candidate <= kBarTimeLastSecond) {
            const std::time_t c = static_cast<std::time_t>(candidate);
            std::tm back{};
            // localtime_r reads the loaded zone rules; only the exact way looks the zone up again.
            if (localtime_r(&c, &back) && back.tm_isdst == 0 && sameFields(back, fields)) return candidate;
        }
    }
    const int64_t exact = qvtime_to_time_t(t);
    if (exact >= 0) {
        m_offset = civilSeconds(fields) - exact;
        m_known = true;
    }
    return exact;
}

}  // namespace quantcore
