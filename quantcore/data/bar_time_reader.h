#pragma once
// Reads the bar times of one history as qvtime_to_time_t does (the fields as
// local standard time), without asking the time-zone rules for every bar: the
// offset found for one bar is tried on the next and kept when the local time
// of the result shows exactly that bar's fields in standard time; anything
// else (summer time, a changed offset, fields out of range) goes the exact
// way. Answers are also remembered per thread (histories of one market share
// their bar times), forgotten when the TZ setting differs from the one they
// were found under. One reader per thread.

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "datahelpers/qvtime.h"

namespace quantcore {

class BarTimeReader {
public:
    BarTimeReader();
    ~BarTimeReader();
    BarTimeReader(const BarTimeReader&) = delete;
    BarTimeReader& operator=(const BarTimeReader&) = delete;
    int64_t operator()(qvtime t);

private:
    int64_t read(qvtime t);
    int64_t convert(qvtime t, const std::tm& fields, int64_t civil);
    int64_t m_offset = 0;  // civil seconds minus the answer, of the last exact answer
    bool m_known = false;
    size_t m_cursor = 0;       // next place in the thread's latest bar times
    bool m_recording = false;  // this reader's times may become the thread's latest
    bool m_following = true;   // every answer so far was the next of the latest, from their start
};

}  // namespace quantcore
