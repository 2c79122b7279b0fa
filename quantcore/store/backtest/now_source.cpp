/*
 * Supplies the default clock, which reads the system time at each call.
 */
#include "quantcore/store/backtest/now_source.h"

#include <ctime>

namespace quantcore {

NowSource wallClock() {
    return [] { return static_cast<int64_t>(std::time(nullptr)); };
}

}  // namespace quantcore
