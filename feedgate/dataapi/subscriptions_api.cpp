// Exports: registrations of slots and the attend list of subscriptions.

#include "feedgate/api/feedgate_api.h"
#include "feedgate/dataapi/data_routing.h"
#include "feedgate/dataapi/service_start.h"
#include "feedgate/managers/index_data_mgr.h"
#include "feedgate/netio/network_io_mgr.h"
#include "feedgate/store/static_data_mgr.h"

using feedgate::dataapi::EnsureDataService;
using feedgate::dataapi::SelectDataSignals;

// The type picks a pair of signals, and this export connects to the pull one. Dropping the
// returned connection does not disconnect the slot: the caller disconnects it or holds it in a
// scoped_connection. Slots can run on the channel's thread, so what they write to needs its own
// lock.
boost::signals2::connection AttendDataPullRegister(eDataType_T type, const DataArrivalSlot& slot) {
    EnsureDataService();
    return SelectDataSignals(type).pull->connect(slot);
}

boost::signals2::connection AttendDataPushRegister(eDataType_T type, const DataArrivalSlot& slot) {
    EnsureDataService();
    return SelectDataSignals(type).push->connect(slot);
}

// The entry is identified by id, type and period together, so the release must repeat the same
// three values. Id 0 is not taken into the list.
void AttendDataAddRef(uint32_t id, eDataType_T type, eTimePeriod_T period) {
    EnsureDataService();
    NetworkIOMgr::Instance()._network_io.AddAttendData(id, type, period);
}

void AttendDataRelease(uint32_t id, eDataType_T type, eTimePeriod_T period) {
    EnsureDataService();
    NetworkIOMgr::Instance()._network_io.AttendDataRelease(id, type, period);
}

bool AttendDataCheckRef(uint32_t id, eDataType_T type, eTimePeriod_T period) {
    EnsureDataService();
    return NetworkIOMgr::Instance()._network_io.CheckAttendData(id, type, period);
}

// The three notice exports below follow the connection rule of the data signals, but each connects
// to a different manager.
boost::signals2::connection EventNoticeRegister(const EventNoticeSlot& slot) {
    EnsureDataService();
    return CStaticDataMgr::Instance().ConnectEventNotice(slot);
}

boost::signals2::connection FetchDataEventNoticeRegister(const FetchDataNoticeSlot& slot) {
    EnsureDataService();
    return NetworkIOMgr::Instance().FetchDataEventNoticeRegister(slot);
}

boost::signals2::connection UpdateUserIndexNoticeRegister(const UserIndexNoticeSlot& slot) {
    EnsureDataService();
    return CIndexDataMgr::Instance().UpdateUserIndexNoticeRegister(slot);
}
