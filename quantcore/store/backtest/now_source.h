#pragma once
// Where the back-test engines take "now" from: the wall clock unless a test
// or a caller fixes it.

#include <cstdint>
#include <functional>

namespace quantcore {

// Calendar seconds.
using NowSource = std::function<int64_t()>;

// The wall clock.
NowSource wallClock();

}  // namespace quantcore
