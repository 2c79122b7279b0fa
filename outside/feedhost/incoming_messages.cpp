/*
 * Encodes the data service's signals as frames for a client. For a data arrival, kindSlot and
 * dataArrivalMessageId give the id that encodeDataArrival stamps on the frame; the other encoders
 * have fixed ids. The order of the chained calls is the wire layout, so the receiver must read
 * fields in the same order.
 */
#include "incoming_messages.h"

namespace feedhost {

int kindSlot(eDataType_T kind) {
    switch (kind) {
        case DATATYPE_QUOTE:
            return 0;
        case DATATYPE_SORT:
            return 1;
        case DATATYPE_FULLSORT:
            return 2;
        case DATATYPE_DEAL:
            return 3;
        case DATATYPE_MARKETMONITOR:
            return 4;
        case DATATYPE_PRICESTAT:
            return 5;
        case DATATYPE_MINUTE:
            return 6;
        case DATATYPE_HISTORY:
            return 7;
        // Kinds that share this slot stay distinguishable, because encodeDataArrival also writes
        // the kind itself.
        default:
            return kOtherKindSlot;
    }
}

// Slot 3 gives 71 for pull and 72 for push; slot 8 ends at 82, just below the event notice's 83.
std::uint32_t dataArrivalMessageId(int slot, bool push) {
    return 65 + 2 * static_cast<std::uint32_t>(slot) + (push ? 1 : 0);
}

// With no ids the frame is 48 bytes, a zero count still leading the payload; each id adds 4.
Message encodeDataArrival(std::uint32_t messageId, const std::vector<std::uint32_t>& ids, eDataType_T kind,
                          eTimePeriod_T period, int rows, std::uint64_t firstTime, std::uint64_t lastTime,
                          int count, unsigned int tag) {
    return HostMessage()
        .u32List(ids)
        .u32(static_cast<std::uint32_t>(kind))
        .u32(static_cast<std::uint32_t>(period))
        .i32(rows)
        .u64(firstTime)
        .u64(lastTime)
        .i32(count)
        .u32(tag)
        .finish(messageId);
}

// A non-null but empty `wide` sends flag 1 and a lone NUL, unlike an empty `narrow`.
Message encodeEventNotice(eEventNoticeType_T kind, int value, const wchar_t* wide, const std::string& narrow,
                          unsigned int extra) {
    return HostMessage()
        .u32(static_cast<std::uint32_t>(kind))
        .i32(value)
        .flagged(wide)
        .flagged(narrow)
        .u32(extra)
        .finish(kEventNoticeMessage);
}

Message encodeFetchDataNotice(const std::vector<std::uint32_t>& ids, eDataType_T kind, eTimePeriod_T period,
                              unsigned int tag, eEventNoticeType_T notice) {
    return HostMessage()
        .u32List(ids)
        .u32(static_cast<std::uint32_t>(kind))
        .u32(static_cast<std::uint32_t>(period))
        .u32(tag)
        .u32(static_cast<std::uint32_t>(notice))
        .finish(kFetchDataNoticeMessage);
}

Message encodeUserIndexNotice(int a, int b) {
    return HostMessage().i32(a).i32(b).finish(kUserIndexNoticeMessage);
}

}  // namespace feedhost
