/*
 * Holds one process-wide set of signals and connects a host's slots to them. Each register
 * function returns the connection; destroying that object does not detach the slot, so a host must
 * keep it to disconnect later.
 */
#include "data_signals.h"

DataSignals& DataSignals::Instance() {
    // Built on the first call; the language makes this initialization thread-safe.
    static DataSignals signals;
    return signals;
}

boost::signals2::connection QuoteDataRegister(const QuoteSignal::slot_type& slot) {
    return DataSignals::Instance().quote.connect(slot);
}
boost::signals2::connection ReportDataRegister(const ReportSignal::slot_type& slot) {
    return DataSignals::Instance().report.connect(slot);
}
boost::signals2::connection RefDataRegister(const RefSignal::slot_type& slot) {
    return DataSignals::Instance().ref.connect(slot);
}
boost::signals2::connection TickDataRegister(const TickSignal::slot_type& slot) {
    return DataSignals::Instance().tick.connect(slot);
}
boost::signals2::connection TrendDataRegister(const TrendSignal::slot_type& slot) {
    return DataSignals::Instance().trend.connect(slot);
}
boost::signals2::connection HistoryDataRegister(const HistorySignal::slot_type& slot) {
    return DataSignals::Instance().history.connect(slot);
}
