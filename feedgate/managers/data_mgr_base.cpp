/*
 * Connects subscribers to either signal at the back, so ungrouped slots run in the order they
 * registered.
 */
#include "feedgate/managers/data_mgr_base.h"

boost::signals2::connection CDataMgrBase::AttendDataPullRegister(const DataArrivalSlot& slot) {
  return _pull_signal.connect(slot, boost::signals2::at_back);
}

boost::signals2::connection CDataMgrBase::AttendDataPushRegister(const DataArrivalSlot& slot) {
  return _push_signal.connect(slot, boost::signals2::at_back);
}
