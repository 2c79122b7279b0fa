#pragma once
// Reads the bar times of one history as qvtime_to_time_t does (the fields as
// local standard time), without asking the time-zone rules for every bar: the
// offset found for one bar is tried on the next and kept when the local time
// of the result shows exactly that bar's fields in standard time; anything
// else (summer time, a changed offset, fields out of range) goes the exact
// way. Answers are also remembered per thread (histories of one market share
// their bar times), forgotten when the TZ setting differs from the one they
// were found under. One reader per thread.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <vector>

#include "datahelpers/qvtime.h"

namespace quantcore {

// A bar time and its answer, as the thread remembers them.
struct BarTimeKnown {
    qvtime time;
    int64_t answer;
};

class BarTimeReader {
public:
    BarTimeReader();
    ~BarTimeReader();
    BarTimeReader(const BarTimeReader&) = delete;
    BarTimeReader& operator=(const BarTimeReader&) = delete;
    // Inline for the usual bar: the next of the thread's latest bar times,
    // answered by one comparison without a call.
    int64_t operator()(qvtime t) {
        const std::vector<BarTimeKnown>& lately = *m_lately;
        if (m_cursor < lately.size() && lately[m_cursor].time == t && m_quiet) return lately[m_cursor++].answer;
        return offList(t);
    }
    // For a caller that walks many bars: the latest bar times from this
    // reader's place on, to be answered from while they match in order,
    // then `took` how many were (empty when answers must be recorded). The
    // range holds until this reader is next called or another is made.
    const BarTimeKnown* ahead(const BarTimeKnown*& end) const {
        const std::vector<BarTimeKnown>& lately = *m_lately;
        const BarTimeKnown* at = lately.data() + (m_quiet ? std::min(m_cursor, lately.size()) : lately.size());
        end = lately.data() + lately.size();
        return at;
    }
    void took(size_t count) { m_cursor += count; }

private:
    int64_t offList(qvtime t);
    int64_t read(qvtime t);
    int64_t convert(qvtime t, const std::tm& fields, int64_t civil);
    int64_t m_offset = 0;  // civil seconds minus the answer, of the last exact answer
    bool m_known = false;
    size_t m_cursor = 0;       // next place in the thread's latest bar times
    bool m_recording = false;  // this reader's times may become the thread's latest
    bool m_following = true;   // every answer so far was the next of the latest, from their start
    bool m_quiet = true;       // nothing to record for an answer from the latest (!m_recording || m_following)
    const std::vector<BarTimeKnown>* m_lately;  // the thread's latest bar times
};

}  // namespace quantcore
