/*
 * Answers the fetch functions of the data API from the maps of one shared State, which a test
 * fills before it calls the code under test. The returned object is a fresh copy, so changes made
 * to it do not reach the maps. The quote, bar, minute and financial fetches also count their
 * calls, which lets a test prove that something was or was not fetched.
 */
#include "fake_data_api.h"

#include "feedgate/api/feedgate_api.h"

namespace fakeapi {
State& state() {
    // Built on first use and shared by the whole program without a lock, so one thread at a time
    // may use it.
    static State s;
    return s;
}
}  // namespace fakeapi

using fakeapi::state;

std::shared_ptr<stCommodity> FetchCommodityData(uint32_t id) {
    auto it = state().commodities.find(id);
    // An unknown id gives a default record, not a null pointer.
    return std::make_shared<stCommodity>(it == state().commodities.end() ? stCommodity{} : it->second);
}

std::shared_ptr<stQuoteExt> FetchQuoteData(uint32_t id) {
    ++state().quoteCalls;
    auto it = state().quotes.find(id);
    return std::make_shared<stQuoteExt>(it == state().quotes.end() ? stQuoteExt{} : it->second);
}

// Period, dividend mode, time and count are ignored: the stored bars come back whole.
std::shared_ptr<stKchartFetchData> FetchKchartData(uint32_t id, eTimePeriod_T, stDividedInfo_T, int64_t, int,
                                                   bool, bool) {
    ++state().kchartCalls;
    auto it = state().kcharts.find(id);
    return std::make_shared<stKchartFetchData>(it == state().kcharts.end() ? stKchartFetchData{} : it->second);
}

std::shared_ptr<stMinchartFetchData> FetchMinchartData(uint32_t id, int64_t, int, bool, unsigned int) {
    ++state().minchartCalls;
    auto it = state().mincharts.find(id);
    return std::make_shared<stMinchartFetchData>(it == state().mincharts.end() ? stMinchartFetchData{}
                                                                                 : it->second);
}

std::shared_ptr<stTitle> FetchTitle(eTitleID_T title) {
    auto t = std::make_shared<stTitle>();
    t->id = title;
    auto it = state().titleKinds.find(title);
    t->kind = it == state().titleKinds.end() ? 0 : it->second;
    return t;
}

std::shared_ptr<std::vector<double>> FetchFinancialData(std::vector<eTitleID_T> titles, uint32_t) {
    ++state().financialCalls;
    auto out = std::make_shared<std::vector<double>>();
    for (eTitleID_T t : titles) {
        auto it = state().financial.find(t);
        // Values are joined in the order of the titles asked for; an unknown column adds nothing.
        if (it != state().financial.end()) out->insert(out->end(), it->second.begin(), it->second.end());
    }
    return out;
}
