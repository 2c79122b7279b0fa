#include "quantcore/data/bar_time_reader.h"

#include <array>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <unordered_map>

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

// This thread's answers by civil seconds (the conversion normalises its
// fields, so equal civil seconds give equal answers), under one TZ setting.
// In front of them a small table by the bar time itself: the histories of a
// market repeat the same few thousand bar times, and a hit there skips the
// splitting of the fields and the hash look-up.
struct BarTimeMemo {
    std::optional<std::string> tz;
    std::unordered_map<int64_t, int64_t> answers;
    static constexpr size_t kMaxAnswers = 1 << 16;

    // Two ways per set, the newer answer first.
    static constexpr int kRecentBits = 12;
    struct Recent {
        qvtime keyPlusOne = 0;  // 0: empty
        int64_t answer = 0;
    };
    struct RecentSet {
        Recent way[2];
    };
    std::array<RecentSet, size_t{1} << kRecentBits> recent{};

    static size_t recentSlot(qvtime t) {
        return static_cast<size_t>((t * 0x9E3779B97F4A7C15ULL) >> (64 - kRecentBits));
    }
    void forget() {
        answers.clear();
        recent.fill(RecentSet{});
    }
};

BarTimeMemo& barTimeMemo() {
    thread_local BarTimeMemo memo;
    return memo;
}

}  // namespace

BarTimeReader::BarTimeReader() {
    BarTimeMemo& memo = barTimeMemo();
    const char* tz = std::getenv("TZ");
    const std::optional<std::string> now = tz ? std::optional<std::string>(tz) : std::nullopt;
    if (now != memo.tz) {
        memo.forget();
        memo.tz = now;
    }
}

int64_t BarTimeReader::operator()(qvtime t) {
    BarTimeMemo& memo = barTimeMemo();
    BarTimeMemo::RecentSet& set = memo.recent[BarTimeMemo::recentSlot(t)];
    const qvtime key = t + 1;
    if (key != 0) {
        if (set.way[0].keyPlusOne == key) return set.way[0].answer;
        if (set.way[1].keyPlusOne == key) return set.way[1].answer;
    }
    const int64_t answer = read(t);
    set.way[1] = set.way[0];
    set.way[0] = {key, answer};
    return answer;
}

int64_t BarTimeReader::read(qvtime t) {
    const std::tm fields = qvtime_to_tm(t);
    const int64_t civil = civilSeconds(fields);
    // Fields past their limits are normalised by the exact way alone.
    if (fields.tm_mon < 0 || fields.tm_mon > 11 || fields.tm_mday < 1 || fields.tm_mday > 31 || fields.tm_hour > 23 ||
        fields.tm_min > 59 || fields.tm_sec > 59)
        return qvtime_to_time_t(t);
    BarTimeMemo& memo = barTimeMemo();
    if (auto it = memo.answers.find(civil); it != memo.answers.end()) return it->second;
    if (memo.answers.size() >= BarTimeMemo::kMaxAnswers) memo.forget();
    const int64_t answer = convert(t, fields, civil);
    memo.answers.emplace(civil, answer);
    return answer;
}

int64_t BarTimeReader::convert(qvtime t, const std::tm& fields, int64_t civil) {
    if (m_known) {
        const int64_t candidate = civil - m_offset;
        if (candidate >= 0 && candidate <= kBarTimeLastSecond) {
            const std::time_t c = static_cast<std::time_t>(candidate);
            std::tm back{};
            // localtime_r reads the loaded zone rules; only the exact way looks the zone up again.
            if (localtime_r(&c, &back) && back.tm_isdst == 0 && sameFields(back, fields)) return candidate;
        }
    }
    const int64_t exact = qvtime_to_time_t(t);
    if (exact >= 0) {
        m_offset = civil - exact;
        m_known = true;
    }
    return exact;
}

}  // namespace quantcore
