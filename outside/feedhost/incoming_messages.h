#pragma once
// The messages the host pushes to a client on its own when a signal of the
// data service fires: data arrivals (65 to 82), event notices (83),
// fetch-data notices (84) and user-indicator notices (86). They are never
// answered.

#include <cstdint>
#include <string>
#include <vector>

#include "feedgate/api/enums.h"
#include "host_message.h"

namespace feedhost {

inline constexpr std::uint32_t kEventNoticeMessage = 83;
inline constexpr std::uint32_t kFetchDataNoticeMessage = 84;
inline constexpr std::uint32_t kUserIndexNoticeMessage = 86;
// Kind slot 8 takes every data kind without a slot of its own.
inline constexpr int kOtherKindSlot = 8;

// The kind slot of a data kind: 2, 3, 9, 5, 11, 6, 4, 8 are slots 0 to 7.
int kindSlot(eDataType_T kind);
// The pull message of slot i is 65 + 2i, the push message 66 + 2i.
std::uint32_t dataArrivalMessageId(int slot, bool push);

Message encodeDataArrival(std::uint32_t messageId, const std::vector<std::uint32_t>& ids, eDataType_T kind,
                          eTimePeriod_T period, int rows, std::uint64_t firstTime, std::uint64_t lastTime,
                          int count, unsigned int tag);
// `wide` null sends flag 0; an empty narrow text sends flag 0.
Message encodeEventNotice(eEventNoticeType_T kind, int value, const wchar_t* wide, const std::string& narrow,
                          unsigned int extra);
Message encodeFetchDataNotice(const std::vector<std::uint32_t>& ids, eDataType_T kind, eTimePeriod_T period,
                              unsigned int tag, eEventNoticeType_T notice);
Message encodeUserIndexNotice(int a, int b);

}  // namespace feedhost
