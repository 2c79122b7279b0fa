#pragma once
// CDealDataMgr: the tick-by-tick deals of the data service. A fetch answers
// from the commodity's tick buffer at once and always sends one request:
// for the missing ticks when the buffer is short, otherwise a refresh from
// the last tick held.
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

struct stDealBuffer {
    qvtime begin_time = kQvtimeUnset;  // first tick of the day as the server reports it
    qvtime end_time = kQvtimeUnset;    // last tick of the day as the server reports it
    int32_t total_count = 0;
    int32_t last_close = 0;
    std::map<qvtime, stDeal_T> ticks;
    qvtime last_fetch = kQvtimeUnset;  // drives the idle release
};

class CDealDataMgr : public CDataMgrBase {
public:
    static CDealDataMgr& Instance();
    CDealDataMgr();
    ~CDealDataMgr() override;

    // |count| ticks around from_time (seconds; kLatestDataTime = the latest),
    // backwards for a negative count.
    std::shared_ptr<stDealchartFetchData> FetchDealchartData(uint32_t id, int64_t from_time, int32_t count,
                                                             bool push);

    // Stores the ticks; a tick whose time is not after the previous one's is
    // moved to one millisecond after it, and the move is written back into
    // `answer` so that the dispatcher announces the stored times.
    void StoreDealData(uint32_t id, feedgate::wire::DlBody& answer);
    void OnDealData(feedgate::wire::DlBody& answer, const feedgate::wire::DlReq& request, bool pushed);
    void ReleaseIdle(qvtime threshold);
    void ClearMarket(uint16_t market);
    void AddQuote(const std::shared_ptr<stCommodity>& commodity, const stQuoteExt& quote);

    // For tests: a copy of the buffer (default when missing).
    bool HasBuffer(uint32_t id);
    stDealBuffer Buffer(uint32_t id);

private:
    stDealBuffer& Take(uint32_t id);
    // 0 when the network IO took the request.
    int SendRequest(uint32_t id, int64_t start, int32_t rows);

    std::map<stChartBufferKey, stDealBuffer> _buffers;
};
