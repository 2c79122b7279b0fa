#include "datahelpers/qvtime.h"

#include <atomic>
#include <ctime>

namespace {

// The calendar library of the data API answers only for 1970-01-01 00:00:00
// UTC to 3000-12-31 23:59:59 UTC; every conversion keeps to that range so the
// results are the same whatever the C library beneath could do.
constexpr std::int64_t kLastSecond = 32535215999LL;

constexpr qvtime kE5 = 100000ULL;
constexpr qvtime kE7 = 10000000ULL;
constexpr qvtime kE9 = 1000000000ULL;
constexpr qvtime kE11 = 100000000000ULL;
constexpr qvtime kE13 = 10000000000000ULL;

std::atomic<datahelpers::NowSeconds> g_now{nullptr};

// Local-time inverse with the range of the calendar library: -1 outside it.
std::int64_t toSeconds(std::tm tm) {
    tm.tm_isdst = 0;
    std::time_t t = std::mktime(&tm);
    if (t < 0 || t > kLastSecond) return -1;
    return static_cast<std::int64_t>(t);
}

// Local-time conversion; false outside the range of the calendar library.
bool toLocal(std::int64_t seconds, std::tm& out) {
    if (seconds < 0 || seconds > kLastSecond) return false;
    std::time_t t = static_cast<std::time_t>(seconds);
    return localtime_r(&t, &out) != nullptr;
}

std::tm split(qvtime t) {
    std::tm tm{};
    qvtime v = t / 1000;
    tm.tm_sec = static_cast<int>(v % 100);
    v /= 100;
    tm.tm_min = static_cast<int>(v % 100);
    v /= 100;
    tm.tm_hour = static_cast<int>(v % 100);
    v /= 100;
    tm.tm_mday = static_cast<int>(v % 100);
    v /= 100;
    tm.tm_mon = static_cast<int>(v % 100) - 1;
    tm.tm_year = static_cast<int>((t / kE13) % 10000) - 1900;
    return tm;
}

// A reference time the minute-index conversions accept.
bool plausibleRef(qvtime ref) {
    if (ref == 0) return false;
    qvtime year = ref / kE13;
    qvtime month = (ref / kE11) % 100;
    qvtime day = (ref / kE9) % 100;
    return year >= 1800 && year <= 3000 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// Minute-index base shifted back by the index's day count, as broken-down
// local time. False when the shifted time cannot be converted.
bool shiftedDay(std::uint16_t index, qvtime ref, std::tm& out) {
    std::int64_t base = plausibleRef(ref) ? qvtime_to_time_t(ref) : datahelpers::nowSeconds();
    base -= static_cast<std::int64_t>(index & 31) * 86400;
    if (!toLocal(base, out)) return false;
    out.tm_sec = 0;
    out.tm_min = (index / 32) % 60;
    out.tm_hour = (index / 32) / 60;
    return true;
}

}  // namespace

namespace datahelpers {

void setTimeSource(NowSeconds now) { g_now.store(now); }

std::int64_t nowSeconds() {
    NowSeconds f = g_now.load();
    return f ? f() : static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace datahelpers

extern "C" {

std::int64_t qvtime_to_time_t(qvtime t) { return toSeconds(split(t)); }

std::tm qvtime_to_tm(qvtime t) { return split(t); }

qvtime time_t_to_qvtime(std::int64_t seconds) {
    std::tm tm{};
    if (!toLocal(seconds, tm)) return kQvtimeMax;
    std::int64_t v = tm.tm_year + 1900;
    v = v * 100 + tm.tm_mon + 1;
    v = v * 100 + tm.tm_mday;
    v = v * 100 + tm.tm_hour;
    v = v * 100 + tm.tm_min;
    v = v * 100 + tm.tm_sec;
    return static_cast<qvtime>(v * 1000);
}

std::int64_t qvdate_to_time_t(qvdate d) {
    std::tm tm{};
    tm.tm_mday = static_cast<int>(d % 100);
    tm.tm_mon = static_cast<int>((d / 100) % 100) - 1;
    tm.tm_year = static_cast<int>((d / 10000) % 10000) - 1900;
    return toSeconds(tm);
}

qvdate time_t_to_qvdate(std::int64_t seconds) {
    // Callers pass times of records and of the clock only; out of range the
    // C library's own answer is used, and 0 when it has none.
    std::tm tm{};
    std::time_t t = static_cast<std::time_t>(seconds);
    if (localtime_r(&t, &tm) == nullptr) return 0;
    return static_cast<qvdate>((tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday);
}

std::uint16_t qvtime_to_min_index(qvtime t, qvtime ref) {
    std::uint32_t daysBack = 0;
    if (plausibleRef(ref)) {
        std::int64_t refDay = qvtime_to_time_t(ref / kE9 * kE9);
        std::int64_t tDay = qvtime_to_time_t(t / kE9 * kE9);
        std::int64_t days = (refDay - tDay) / 86400;  // truncates toward zero
        daysBack = static_cast<std::uint32_t>(days) & 31;
    }
    std::uint32_t hour = static_cast<std::uint32_t>((t / kE7) % 100);
    std::uint32_t minute = static_cast<std::uint32_t>((t / kE5) % 100);
    return static_cast<std::uint16_t>(((hour * 60 + minute) << 5) | daysBack);
}

std::int64_t minindex_to_time_t(std::uint16_t index, qvtime ref) {
    std::tm tm{};
    if (!shiftedDay(index, ref, tm)) return -1;
    return toSeconds(tm);
}

qvtime minindex_to_qvtime(std::uint16_t index, qvtime ref) {
    std::tm tm{};
    if (!shiftedDay(index, ref, tm)) return kQvtimeMax;
    qvtime v = static_cast<qvtime>(tm.tm_year + 1900);
    v = v * 100 + static_cast<qvtime>(tm.tm_mon + 1);
    v = v * 100 + static_cast<qvtime>(tm.tm_mday);
    v = v * 100 + static_cast<qvtime>(tm.tm_hour);
    v = v * 100 + static_cast<qvtime>(tm.tm_min);
    return v * 100000;
}

}  // extern "C"

namespace {

std::int64_t weekKey(qvtime v) {
    std::int64_t midnight = qvtime_to_time_t(v / kE9 * kE9);
    std::tm tm{};
    std::time_t t = static_cast<std::time_t>(midnight);
    if (localtime_r(&t, &tm) == nullptr) return midnight;
    return midnight - static_cast<std::int64_t>(tm.tm_wday) * 86400;
}

}  // namespace

bool IsSamePeriod(int period, qvtime a, qvtime b) {
    if (a == b) return true;
    switch (period) {
        case 2: case 18: case 22:  // week, Sunday to Saturday
            return weekKey(a) == weekKey(b);
        case 3: case 19: case 23:  // month
            return a / kE11 == b / kE11;
        case 4: case 20: case 24: {  // calendar quarter
            auto key = [](qvtime v) {
                std::int64_t year = static_cast<std::int64_t>(v / kE13);
                std::int64_t month = static_cast<std::int64_t>((v / kE11) % 100);
                return year * 10 + (month - 1) / 3;
            };
            return key(a) == key(b);
        }
        case 5: case 21: case 25:  // year
            return a / kE13 == b / kE13;
        default:  // any other period: only identical values share one
            return false;
    }
}
