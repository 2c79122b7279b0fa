#pragma once
// In-memory stand-ins for the data API functions FetchIndexFormula calls,
// so the datahelpers tests link without a data service.

#include <map>
#include <memory>
#include <vector>

#include "feedgate/api/feedgate_records.h"

namespace fakeapi {

struct State {
    std::map<uint32_t, stCommodity> commodities;
    std::map<uint32_t, stQuoteExt> quotes;
    std::map<uint32_t, stKchartFetchData> kcharts;
    std::map<uint32_t, stMinchartFetchData> mincharts;
    std::map<int32_t, int32_t> titleKinds;            // column -> stTitle::kind
    std::map<int32_t, std::vector<double>> financial;  // column -> values
    int kchartCalls = 0;
    int minchartCalls = 0;
    int financialCalls = 0;
    int quoteCalls = 0;
};

// Reset before each test.
State& state();

}  // namespace fakeapi
