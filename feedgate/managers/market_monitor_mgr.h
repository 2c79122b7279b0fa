#pragma once
// CMarketMonitorMgr: the market monitor's stream of notable events per
// market (sudden rises and falls, large trades), each with the commodity's
// name, the kind's name, a description text and a direction. It answers
// FetchMarketMonitor from memory, pages through long backward answers and
// asks for the newest events after each answer.
//
// Threads and locks: fetches run on the data API's calling threads; stores,
// follow-up requests and clears on the network IO's threads. _mutex (the
// base's manager lock) guards the entries; no request is made while it is
// held.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datahelpers/qvtime.h"
#include "feedgate/api/chart_records.h"
#include "feedgate/managers/data_mgr_base.h"
#include "feedgate/managers/min_data_mgr.h"
#include "feedgate/wire/wire_records.h"
#include "platform/system/hook_table.h"

// What the manager uses of the static data beyond ChartDataServices.
// Defaults: the static-data manager.
struct MarketMonitorServices {
    // The kind's name; empty beyond the list.
    std::function<std::wstring(uint8_t)> eventName;
    // True when the commodity belongs to the block.
    std::function<bool(uint32_t block, uint32_t commodity)> blockMember;
    // One commodity per id, in order; the default record for an unknown id.
    std::function<std::vector<stCommodity>(const std::vector<uint32_t>&)> fetchCommodities;
    // Who fills each entry, for the data service's list of empty ones.
    template <class Visit>
    static constexpr void forEachMember(Visit&& visit) {
        using enum plat::hooks::Filler;
        visit("eventName", &MarketMonitorServices::eventName, root);
        visit("blockMember", &MarketMonitorServices::blockMember, root);
        visit("fetchCommodities", &MarketMonitorServices::fetchCommodities, root);
    }
};
static_assert(plat::hooks::namesEveryMember<MarketMonitorServices>());
// The running data service's set (see ChartDataServices).
MarketMonitorServices& marketMonitorServices();
void resetMarketMonitorServices();

struct stMarketMonitorEntry {
    qvtime begin_time = kQvtimeUnset;  // of the last stored answer
    qvtime end_time = kQvtimeUnset;
    std::map<qvtime, stMarketMonitorEvent> events;
};

class CMarketMonitorMgr : public CDataMgrBase {
public:
    static CMarketMonitorMgr& Instance();
    CMarketMonitorMgr();
    ~CMarketMonitorMgr() override;

    std::shared_ptr<stMarketMonitorFetchData> FetchMarketMonitor(uint16_t market, uint32_t block,
                                                                 bool kind_filter,
                                                                 const std::vector<uint8_t>& kinds,
                                                                 uint64_t time, int count, bool no_request,
                                                                 uint32_t tag);
    void OnMarketMonitorData(const feedgate::wire::MMBody& answer, const feedgate::wire::MMReq& request,
                             bool pushed);
    void StoreMarketMonitorData(uint16_t market, const feedgate::wire::MMBody& answer);
    void ClearMarketData(uint16_t market);

    // For tests: a copy of the market's entry (default when missing).
    bool HasEntry(uint16_t market);
    stMarketMonitorEntry Entry(uint16_t market);

private:
    std::map<stChartBufferKey, stMarketMonitorEntry> _entries;
};

// The direction (1 or 2) and description of an event of a commodity of
// type `type` and price scale `scale`.
int32_t MarketMonitorDirection(const feedgate::wire::MM& record);
std::wstring MarketMonitorText(const feedgate::wire::MM& record, int32_t type, uint32_t scale);
