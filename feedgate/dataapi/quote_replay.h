#pragma once
// The tick replay of procAddTestQuoteToBuffer: recorded ticks of a test
// database played through the data managers as if the market-data server
// had pushed them.

#include <cstdint>
#include <functional>
#include <string>

#include "feedgate/api/quote_records.h"

namespace feedgate::dataapi {

struct ReplayTick {
    std::int32_t price = 0;
    std::int64_t volume = 0;
    std::int64_t amount = 0;
    std::uint32_t side = 0;   // low 2 bits: 2 buy at the ask, 1 sell at the bid
    std::uint32_t count = 0;  // low 24 bits: trades in the tick
};

// Applies one tick at time `time` to the replayed quote. `draw` gives the
// random numbers of the depth volumes (std::rand by default).
void ApplyReplayTick(stQuoteExt& quote, const ReplayTick& tick, std::uint64_t time,
                     const std::function<int()>& draw);

// "insert into t_quote values(...);" with the 39 values of the quote part.
std::string ReplayQuoteRow(const stQuote_T& quote);

// Rounds a replay has spent paused so far (all replays of the process):
// tests wait for paused rounds, not for time.
std::uint64_t ReplayPausedPasses();

}  // namespace feedgate::dataapi
