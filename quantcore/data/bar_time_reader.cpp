#include "quantcore/data/bar_time_reader.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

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
// In front of them the bar times of the longest history read lately, in
// its order: the histories of a market repeat the same days, so a reader
// following that list answers most bars by one comparison.
struct BarTimeMemo {
    std::optional<std::string> tz;
    std::unordered_map<int64_t, int64_t> answers;
    static constexpr size_t kMaxAnswers = 1 << 16;

    using Known = BarTimeKnown;
    std::vector<Known> lately;     // rising times
    std::vector<Known> recording;  // the history being read
    bool recorder = false;         // a reader records into `recording`

    // The position in `lately` of time t, or lately.size().
    size_t find(qvtime t) const {
        auto it = std::lower_bound(lately.begin(), lately.end(), t,
                                   [](const Known& k, qvtime v) { return k.time < v; });
        return it != lately.end() && it->time == t ? static_cast<size_t>(it - lately.begin()) : lately.size();
    }
    void forget() {
        answers.clear();
        lately.clear();
        recording.clear();
    }
};

BarTimeMemo& barTimeMemo() {
    thread_local BarTimeMemo memo;
    return memo;
}

}  // namespace

BarTimeReader::BarTimeReader() {
    BarTimeMemo& memo = barTimeMemo();
    m_lately = &memo.lately;
    const char* tz = std::getenv("TZ");
    const std::optional<std::string> now = tz ? std::optional<std::string>(tz) : std::nullopt;
    if (now != memo.tz) {
        memo.forget();
        memo.tz = now;
    }
    // A second reader alive on this thread reads without recording.
    if (!memo.recorder) {
        memo.recorder = true;
        m_recording = true;
        memo.recording.clear();
    }
}

BarTimeReader::~BarTimeReader() {
    if (!m_recording) return;
    BarTimeMemo& memo = barTimeMemo();
    memo.recorder = false;
    // A reader that followed the list from its start read no more than it holds.
    if (m_following) return;
    // The longer list serves more of the next histories; only one in rising order can be searched.
    const auto& seen = memo.recording;
    const bool rising = std::adjacent_find(seen.begin(), seen.end(), [](const BarTimeMemo::Known& a,
                                                                        const BarTimeMemo::Known& b) {
                            return a.time >= b.time;
                        }) == seen.end();
    if (rising && seen.size() >= memo.lately.size()) std::swap(memo.lately, memo.recording);
    memo.recording.clear();
}

int64_t BarTimeReader::offList(qvtime t) {
    BarTimeMemo& memo = barTimeMemo();
    if (m_cursor < memo.lately.size() && memo.lately[m_cursor].time == t) {
        const int64_t answer = memo.lately[m_cursor++].answer;
        if (m_recording && !m_following) memo.recording.push_back({t, answer});
        return answer;
    }
    // Off the list: what was read so far, the list's start, is recorded now.
    if (m_recording && m_following)
        memo.recording.assign(memo.lately.begin(), memo.lately.begin() + static_cast<std::ptrdiff_t>(m_cursor));
    m_following = false;
    m_quiet = !m_recording;
    int64_t answer;
    if (const size_t at = memo.find(t); at < memo.lately.size()) {
        answer = memo.lately[at].answer;
        m_cursor = at + 1;
    } else {
        answer = read(t);
    }
    if (m_recording) memo.recording.push_back({t, answer});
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
    // A full table of answers starts again; the list of the latest history's
    // times stays: it is as long as that history, and a longer history than
    // the table holds is then read by one comparison a bar the next time.
    if (memo.answers.size() >= BarTimeMemo::kMaxAnswers) memo.answers.clear();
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
