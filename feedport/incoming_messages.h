#pragma once
// The messages the host pushes (65 to 84 and 86), decoded into the
// arguments of the signal each one fires. Decoding checks every field
// against the message's bytes: a message shorter than its layout is
// dropped, as is any id that fires nothing (85 among them).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "feedgate/api/enums.h"

namespace feedport {

struct DataArrival {
    int slot = 0;       // kind slot, 0 to 8
    bool push = false;  // the push signal of the slot, else its pull signal
    std::vector<std::uint32_t> ids;
    eDataType_T kind{};
    eTimePeriod_T period{};
    int rows = 0;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    int count = 0;
    unsigned int tag = 0;
};

struct EventNotice {
    eEventNoticeType_T kind{};
    int value = 0;
    std::optional<std::wstring> wide;  // none: the slot gets a null pointer
    std::string narrow;
    unsigned int extra = 0;
};

struct FetchDataNotice {
    std::vector<std::uint32_t> ids;
    eDataType_T kind{};
    eTimePeriod_T period{};
    unsigned int tag = 0;
    eEventNoticeType_T notice{};
};

struct UserIndexNotice {
    int first = 0;
    int second = 0;
};

using IncomingMessage = std::variant<DataArrival, EventNotice, FetchDataNotice, UserIndexNotice>;

// One whole message, header included. None for a message to drop.
std::optional<IncomingMessage> decodeIncoming(const std::uint8_t* message, std::size_t size);

}  // namespace feedport
