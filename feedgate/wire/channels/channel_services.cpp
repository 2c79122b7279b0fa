/*
 * Builds the default set of functions through which the channels reach the clock, HTTP and the
 * transport; the lambdas capture nothing, so the result depends on no object that must outlive it.
 */
#include "feedgate/wire/channels/channel_services.h"

#include <ctime>

#include "feedgate/common/http_fetch.h"

namespace feedgate::channels {

ChannelServices defaultChannelServices() {
    ChannelServices s;
    s.now = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
    s.writeLogLevel = [] { return std::int32_t{0}; };
    // With market 0 for each id, NetworkIO::AttendMarketStatusIfUnknown returns at once for such
    // items and subscribes to no status.
    s.idMarket = [](std::uint32_t) { return std::uint16_t{0}; };
    s.getURLData = [](const std::string& cookie, std::string& answer, const std::string& url, int timeout_ms) {
        return GetURLData(cookie, answer, url, timeout_ms);
    };
    s.transport.start = [] { wirelink_start(); };
    s.transport.stop = [] { wirelink_stop(); };
    s.transport.send = [](const std::uint32_t* route, const std::uint8_t* frame, std::int32_t length) {
        return wirelink_send(route, frame, length);
    };
    s.transport.registerReceiver = [](wirelink::Receiver r) { return wirelink_register_receiver(std::move(r)); };
    return s;
}

}  // namespace feedgate::channels
