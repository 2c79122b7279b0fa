#pragma once
// Slot shapes of the data API's signals and the connection type that the
// registrations return. A registration only connects a slot; data reach it
// only while a subscription (AttendDataAddRef) makes the data flow.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "feedgate/api/enums.h"

// Data arrival of a pull or push signal: commodity ids, data kind, period,
// rows asked for, first and last record time (decimal timestamps), record
// count, caller tag.
using DataArrivalSignature = void(const std::vector<uint32_t>& ids, eDataType_T kind,
                                  eTimePeriod_T period, int rows, uint64_t first_time,
                                  uint64_t last_time, int count, unsigned int tag);
using DataArrivalSlot = std::function<DataArrivalSignature>;

// Event notice: kind, int argument, wide text (valid only while the slot
// runs, may be null), narrow text, unsigned argument.
using EventNoticeSignature = void(eEventNoticeType_T kind, int value, const wchar_t* wide,
                                  const std::string& narrow, unsigned int extra);
using EventNoticeSlot = std::function<EventNoticeSignature>;

// Fetch-data notice: ids, data kind and period of the request concerned,
// the caller's request tag, the notice kind (102 or 104).
using FetchDataNoticeSignature = void(const std::vector<uint32_t>& ids, eDataType_T kind,
                                      eTimePeriod_T period, unsigned int tag,
                                      eEventNoticeType_T notice);
using FetchDataNoticeSlot = std::function<FetchDataNoticeSignature>;

// User-indicator notice, fired after the user indicators or the cloud stock
// pool were reloaded.
using UserIndexNoticeSignature = void(int, int);
using UserIndexNoticeSlot = std::function<UserIndexNoticeSignature>;
