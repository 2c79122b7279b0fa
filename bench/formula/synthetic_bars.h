// The daily bars the formula benchmarks run over: a seeded random walk, so
// every run and every benchmark sees the same series.
#pragma once

#include <algorithm>
#include <cstdint>

#include "quantcore/data/stk_his_data.h"

namespace bench_bars {

// The bar of day `index` after the walk's state `seed` and last close
// `close`, both advanced.
inline tagSTKDATA nextBar(std::uint32_t& seed, float& close, int index) {
    seed = seed * 1664525u + 1013904223u;
    tagSTKDATA b;
    b.time = 1262304000 + static_cast<std::int64_t>(index) * 86400;
    b.open = close;
    close = std::max(1.0f, close + (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 0.4f);
    b.close = close;
    b.high = std::max(b.open, close) + 0.1f;
    b.low = std::min(b.open, close) - 0.1f;
    b.volume = 1000.0f + static_cast<float>(seed % 9000);
    return b;
}

}  // namespace bench_bars
