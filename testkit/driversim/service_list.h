#pragma once
// The driver's service list (service.xml) for a set of simulated servers,
// and the route module that serves it on the test HTTP host.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "synthetic_market.h"

namespace testkit {
class HttpServer;
}

namespace testkit::driversim {

struct SimServerEntry {
    int id = 1;
    std::string name;
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;
    int kind = 1;
};

// One group per market of the synthetic market, served by every server.
std::string serviceListXml(const std::vector<SimServerEntry>& servers, const SyntheticMarket& market);

// The path the driver asks for.
inline constexpr const char* kServiceListPath = "/server_v4/serverlist_lumazerl.php";

// Registers GET kServiceListPath, answering the text `xml()` gives at the time
// of each request (status 200, text/xml).
void addServiceListRoutes(HttpServer& server, std::function<std::string()> xml);

}  // namespace testkit::driversim
