// The exports that register slots and subscribe data, the start and end of
// the connection, and the exported lock.

#include "data_processor.h"
#include "feedgate/api/feedgate_api.h"
#include "feedport.h"
#include "qvutility.h"

using feedport::DataProcessor;

// Held while incoming messages fire the signals; the modules whose slots
// fill data take it when they touch that data.
FEEDGATE_API CTheCriticalSection g_criticalsection;

int FeedportInit() { return DataProcessor::Instance().Init(); }
void FeedportFini() { DataProcessor::Instance().Fini(); }
int FeedportStartHost() { return DataProcessor::Instance().launcher().startAhead() ? 1 : 0; }
void FeedportEndUnusedHost() { DataProcessor::Instance().launcher().endUnusedHost(); }
void FeedportHandOverHost() { DataProcessor::Instance().launcher().handOver(); }

boost::signals2::connection AttendDataPullRegister(eDataType_T type, const DataArrivalSlot& slot) {
    return DataProcessor::Instance().AttendDataPullRegister(type, slot);
}
boost::signals2::connection AttendDataPushRegister(eDataType_T type, const DataArrivalSlot& slot) {
    return DataProcessor::Instance().AttendDataPushRegister(type, slot);
}
void AttendDataAddRef(uint32_t id, eDataType_T type, eTimePeriod_T period) {
    DataProcessor::Instance().AttendDataAddRef(id, type, period);
}
void AttendDataRelease(uint32_t id, eDataType_T type, eTimePeriod_T period) {
    DataProcessor::Instance().AttendDataRelease(id, type, period);
}
bool AttendDataCheckRef(uint32_t id, eDataType_T type, eTimePeriod_T period) {
    return DataProcessor::Instance().AttendDataCheckRef(id, type, period);
}
boost::signals2::connection EventNoticeRegister(const EventNoticeSlot& slot) {
    return DataProcessor::Instance().EventNoticeRegister(slot);
}
boost::signals2::connection FetchDataEventNoticeRegister(const FetchDataNoticeSlot& slot) {
    return DataProcessor::Instance().FetchDataEventNoticeRegister(slot);
}
boost::signals2::connection UpdateUserIndexNoticeRegister(const UserIndexNoticeSlot& slot) {
    return DataProcessor::Instance().UpdateUserIndexNoticeRegister(slot);
}
