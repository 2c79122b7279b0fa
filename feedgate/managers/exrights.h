#pragma once
// Ex-rights adjustment of K-line results: turns the five prices of each bar
// into prices adjusted for dividends, bonus and transferred shares and rights
// issues. Changes the result it is given and nothing else; the buffered and
// stored bars never see adjusted prices.

#include <cstdint>
#include <memory>
#include <vector>

#include "feedgate/api/chart_records.h"
#include "feedgate/api/exrights_records.h"

// records: dividend events in ascending dividend_date order. mode: 1 forward
// ((P + A) / B for bars before each date, oldest record first), 2 backward
// (P * B - A for bars on or after each date, newest record first); any other
// mode only round-trips the prices through single precision.
// Intermediate values are kept in single precision, as the client's charts
// expect; the final value is rounded by adding 0.5 and truncating.
// Prices marked missing (kNoPrice) are left exactly as they are.
// Returns 0 when done, 255 when an exception stopped it (bars unchanged).
std::uint8_t AdjustDividedKchart(std::shared_ptr<std::vector<stAllocate_T>> records, std::int32_t mode,
                                 std::shared_ptr<stKchartFetchData> result);
