#pragma once
// The six data signals of QvZerldriver1 and their register exports. Slots run
// on the driver's worker thread inside a delivery, with the request-handler
// lock held: they must return quickly and must not call
// RequestHandler::OnRequestData.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "data_records.h"

using ReportMap = std::map<std::string, data::CReportData>;
using RefMap = std::map<std::string, data::CRefData>;
using TickVector = std::vector<data::DC_TICK_DATA>;
using HistoryVector = std::vector<data::DC_HISTORY_DATA>;

using QuoteSignal = boost::signals2::signal<void(const std::string&, const std::string&,
                                                 std::shared_ptr<data::CReportData>)>;
using ReportSignal = boost::signals2::signal<void(const std::string&, std::shared_ptr<ReportMap>)>;
using RefSignal = boost::signals2::signal<void(const std::string&, std::shared_ptr<RefMap>)>;
using TickSignal = boost::signals2::signal<void(const std::string&, const std::string&, std::shared_ptr<TickVector>,
                                                const DATA_INFO&, int)>;
using TrendSignal = boost::signals2::signal<void(const std::string&, const std::string&,
                                                 std::shared_ptr<HistoryVector>, const DATA_INFO&)>;
using HistorySignal = boost::signals2::signal<void(const std::string&, const std::string&, int,
                                                   std::shared_ptr<HistoryVector>, const DATA_INFO&)>;

boost::signals2::connection QuoteDataRegister(const QuoteSignal::slot_type& slot);
boost::signals2::connection ReportDataRegister(const ReportSignal::slot_type& slot);
boost::signals2::connection RefDataRegister(const RefSignal::slot_type& slot);
boost::signals2::connection TickDataRegister(const TickSignal::slot_type& slot);
boost::signals2::connection TrendDataRegister(const TrendSignal::slot_type& slot);
boost::signals2::connection HistoryDataRegister(const HistorySignal::slot_type& slot);

// The signals themselves, for the nodes that fire them.
struct DataSignals {
    static DataSignals& Instance();
    QuoteSignal quote;
    ReportSignal report;
    RefSignal ref;
    TickSignal tick;
    TrendSignal trend;
    HistorySignal history;
};
