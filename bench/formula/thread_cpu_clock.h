#pragma once
// Timing for benches that compare our code with a reference in the same
// iteration: thread CPU time, so a shared machine's other load does not
// count, and the median of the samples, so one preempted sample does not
// move the ratio.

#include <algorithm>
#include <ctime>
#include <vector>

namespace bench_timing {

inline double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace bench_timing
