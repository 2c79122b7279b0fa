/*
 * Turns a data kind into the two manager signals a registration connects to. Most kinds use the
 * pair their manager inherits from CDataMgrBase, while sorted pages and full sorts have their own
 * pairs in the quote manager. The pointers aim into the managers themselves, so a caller must not
 * delete them.
 */
#include "feedgate/dataapi/data_routing.h"

#include "feedgate/managers/deal_data_mgr.h"
#include "feedgate/managers/history_data_mgr.h"
#include "feedgate/managers/market_monitor_mgr.h"
#include "feedgate/managers/min_data_mgr.h"
#include "feedgate/managers/pricestat_data_mgr.h"
#include "feedgate/managers/quote_data_mgr.h"
#include "feedgate/store/static_data_mgr.h"

namespace feedgate::dataapi {

namespace {

// Takes the manager by reference because the addresses of its members are returned; a copy would
// leave both pointers dangling.
DataSignalPair basePair(CDataMgrBase& mgr) { return {&mgr._pull_signal, &mgr._push_signal}; }

}  // namespace

DataSignalPair SelectDataSignals(eDataType_T type) {
    switch (type) {
        case DATATYPE_QUOTE: return basePair(CQuoteDataMgr::Instance());
        case DATATYPE_SORT: {
            CQuoteDataMgr& quotes = CQuoteDataMgr::Instance();
            return {&quotes._sort_pull_signal, &quotes._sort_push_signal};
        }
        case DATATYPE_FULLSORT: {
            CQuoteDataMgr& quotes = CQuoteDataMgr::Instance();
            return {&quotes._fullsort_pull_signal, &quotes._fullsort_push_signal};
        }
        case DATATYPE_MINUTE: return basePair(CMinDataMgr::Instance());
        case DATATYPE_DEAL: return basePair(CDealDataMgr::Instance());
        case DATATYPE_PRICESTAT: return basePair(CPriceStatDataMgr::Instance());
        case DATATYPE_HISTORY: return basePair(CHistoryDataMgr::Instance());
        case DATATYPE_MARKETMONITOR: return basePair(CMarketMonitorMgr::Instance());
        default: return basePair(CStaticDataMgr::Instance());
    }
}

}  // namespace feedgate::dataapi
