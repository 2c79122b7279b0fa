#pragma once
// Which manager signal a data-arrival registration connects to.

#include "feedgate/api/enums.h"
#include "feedgate/managers/data_mgr_base.h"

namespace feedgate::dataapi {

struct DataSignalPair {
    signal8* pull;
    signal8* push;
};

// The pull and push signal of a data kind: the quote manager's base pair for
// quote lists, its sort pair for sorted pages, its full-sort pair for full
// sorts; the base pair of the minute, tick, price-statistics, history and
// market-monitor managers for theirs. Every other kind (history minutes
// included: they are announced on the minute manager's signals) lands on the
// static data manager's pair, which nothing fires, so such a registration
// succeeds and never runs. Never null.
DataSignalPair SelectDataSignals(eDataType_T type);

}  // namespace feedgate::dataapi
