// Tests drive the heartbeat by hand: no real timer thread may tick behind
// them, so the first login of the test process records the start instead.
#include <atomic>

#include "transport/exchange_timer.h"

std::atomic<int> g_timerStarts{0};

namespace {
const bool installed = [] {
    spot::set_timer_thread_starter([] { ++g_timerStarts; });
    return true;
}();
}  // namespace
