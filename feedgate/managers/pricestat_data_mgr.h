#pragma once
// CPriceStatDataMgr: the day's price statistics of each commodity (volume,
// inside volume and deal count per traded price). Every fetch that may send
// requests asks for what changed since the buffer's time.
//
// Threads and locks: fetches run on the host's calling threads; stores,
// releases and clears on the network IO's threads. _mutex (the base's manager
// lock) guards the buffers; no request is made while it is held.

#include <cstdint>
#include <map>
#include <memory>

#include "datahelpers/qvtime.h"
#include "feedgate/api/chart_records.h"
#include "feedgate/api/commodity_records.h"
#include "feedgate/api/quote_records.h"
#include "feedgate/managers/data_mgr_base.h"
#include "feedgate/managers/min_data_mgr.h"
#include "feedgate/wire/wire_records.h"

struct stPriceStatBuffer {
    qvtime time = kQvtimeUnset;  // time of the last stored answer
    int32_t last_close = 0;
    int32_t last = 0;
    int64_t volume = 0;
    std::map<int32_t, stPriceStat_T> levels;  // by price, ascending
    qvtime last_fetch = kQvtimeUnset;         // drives the idle release
};

class CPriceStatDataMgr : public CDataMgrBase {
public:
    static CPriceStatDataMgr& Instance();
    CPriceStatDataMgr();
    ~CPriceStatDataMgr() override;

    std::shared_ptr<stPriceStatchartFetchData> FetchPriceStatchartData(uint32_t id, bool push);
    void StorePriceStatData(uint32_t id, const feedgate::wire::PsBody& answer);
    void OnPriceStatData(const feedgate::wire::PsBody& answer, const feedgate::wire::PsReq& request,
                         bool pushed);
    void ReleaseIdle(qvtime threshold);
    void ClearMarket(uint16_t market);
    void AddQuote(const std::shared_ptr<stCommodity>& commodity, const stQuoteExt& quote);

    // For tests: a copy of the buffer (default when missing).
    bool HasBuffer(uint32_t id);
    stPriceStatBuffer Buffer(uint32_t id);

private:
    stPriceStatBuffer& Take(uint32_t id);

    std::map<stChartBufferKey, stPriceStatBuffer> _buffers;
};
