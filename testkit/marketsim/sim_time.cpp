/*
 * Converts between decimal timestamps and a plain count of seconds by way of a day number, so that
 * adding seconds carries correctly over midnights, month ends and leap days. toSeconds cuts the
 * digits into fields and counts days with daysFromCivil; fromSeconds undoes this through
 * civilFromDays. toSeconds drops the milliseconds, and fromSeconds takes them separately.
 */
#include "sim_time.h"

namespace testkit::marketsim {
namespace {

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years run from March, so a leap day comes last and shifts no later month.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // 1 March gives 0 and 29 February gives 365.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    // Moves the zero day from 1970-01-01 back to 0000-03-01, where a 400-year era begins.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y += m <= 2;
}

}  // namespace

std::int64_t toSeconds(std::uint64_t decimal) {
    const std::uint64_t secs = decimal / 1000;
    const int s = static_cast<int>(secs % 100), mi = static_cast<int>(secs / 100 % 100),
              h = static_cast<int>(secs / 10000 % 100);
    const std::uint64_t date = secs / 1000000;
    const std::int64_t days = daysFromCivil(static_cast<std::int64_t>(date / 10000), date / 100 % 100, date % 100);
    return days * 86400 + h * 3600 + mi * 60 + s;
}

std::uint64_t fromSeconds(std::int64_t seconds, int ms) {
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division rounds toward zero, so second -1 needs this borrow: day -1, 86399 seconds in.
    if (rest < 0) rest += 86400, --days;
    std::int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    const std::uint64_t date = static_cast<std::uint64_t>(y) * 10000 + m * 100 + d;
    const std::uint64_t hms = static_cast<std::uint64_t>(rest / 3600 * 10000 + rest % 3600 / 60 * 100 + rest % 60);
    // ms must be 0 to 999, or it spills into the seconds digits.
    return (date * 1000000 + hms) * 1000 + static_cast<std::uint64_t>(ms);
}

}  // namespace testkit::marketsim
