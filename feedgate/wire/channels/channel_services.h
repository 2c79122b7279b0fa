#pragma once
// What the network channels use of their neighbours, gathered so that the
// owner (the network IO manager) installs the real services and tests
// install their own clock, transport and lookups.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "feedgate/api/commodity_records.h"
#include "platform/system/hook_table.h"
#include "wirelink.h"

namespace feedgate::channels {

// The four operations of the transport library.
struct Transport {
    std::function<void()> start;
    std::function<void()> stop;
    std::function<std::int32_t(const std::uint32_t* route, const std::uint8_t* frame, std::int32_t length)> send;
    std::function<wirelink::Connection(wirelink::Receiver)> registerReceiver;
    // Who fills each entry, for the data service's list of empty ones.
    template <class Visit>
    static constexpr void forEachMember(Visit&& visit) {
        using enum plat::hooks::Filler;
        visit("start", &Transport::start, root);
        visit("stop", &Transport::stop, root);
        visit("send", &Transport::send, root);
        visit("registerReceiver", &Transport::registerReceiver, root);
    }
};
static_assert(plat::hooks::namesEveryMember<Transport>());

struct ChannelServices {
    // Seconds since 1970; the channels' only clock.
    std::function<std::int64_t()> now;
    // GetWriteLogLevel of the static data manager: 0 no traces, 1 every
    // record, 2 first and last record.
    std::function<std::int32_t()> writeLogLevel;
    // GetIdMarket: the market number of a commodity or block id, 0 unknown.
    std::function<std::uint16_t(std::uint32_t)> idMarket;
    // GetURLData of the HTTP helpers.
    std::function<bool(const std::string& cookie, std::string& answer, const std::string& url, int timeout_ms)> getURLData;
    Transport transport;
    // Who fills each entry, for the data service's list of empty ones.
    template <class Visit>
    static constexpr void forEachMember(Visit&& visit) {
        using enum plat::hooks::Filler;
        visit("now", &ChannelServices::now, root);
        visit("writeLogLevel", &ChannelServices::writeLogLevel, root);
        visit("idMarket", &ChannelServices::idMarket, root);
        visit("getURLData", &ChannelServices::getURLData, root);
        visit("transport", &ChannelServices::transport, root);
    }
};
static_assert(plat::hooks::namesEveryMember<ChannelServices>());

// The process's services: the C run-time clock, Wirelink, GetURLData.
// Gaps until the static data manager is linked in by the network IO
// manager: writeLogLevel gives 0 and idMarket gives 0.
ChannelServices defaultChannelServices();

}  // namespace feedgate::channels
