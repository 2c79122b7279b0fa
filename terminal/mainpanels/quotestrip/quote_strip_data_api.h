#pragma once
// The data-API calls of the status-bar quote strip, in one table. By default
// every entry calls the data service (Feedport); a test may install a table
// of its own and put the default back afterwards.
//
// Threads: install a table only while no quote strip exists.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "feedgate/api/feedgate_records.h"
#include "feedgate/api/signal_types.h"

struct QuoteStripDataApi {
    std::function<std::shared_ptr<std::vector<std::uint32_t>>(std::vector<std::uint32_t>)> fetchBlockCommodity;
    // Titles, commodities, refresh.
    std::function<std::shared_ptr<stQuoteListFetchData>(std::vector<stTitleDesc>, std::vector<std::uint32_t>, bool)>
        fetchTitleListData;
    std::function<void(std::uint32_t, eDataType_T, eTimePeriod_T)> attendAddRef;
    std::function<void(std::uint32_t, eDataType_T, eTimePeriod_T)> attendRelease;
    std::function<boost::signals2::connection(eDataType_T, const DataArrivalSlot&)> pullRegister;
    std::function<boost::signals2::connection(eDataType_T, const DataArrivalSlot&)> pushRegister;
    // The data service's event notices (a market's new trading day is kind 0).
    std::function<boost::signals2::connection(const EventNoticeSlot&)> eventNoticeRegister;
};

const QuoteStripDataApi& quoteStripDataApi();
QuoteStripDataApi feedportQuoteStripDataApi();
void setQuoteStripDataApi(QuoteStripDataApi api);

// Holds the lock under which the data service fires its signals for the
// scope.
class QuoteStripSignalLock {
public:
    QuoteStripSignalLock();
    ~QuoteStripSignalLock();
    QuoteStripSignalLock(const QuoteStripSignalLock&) = delete;
    QuoteStripSignalLock& operator=(const QuoteStripSignalLock&) = delete;
};
