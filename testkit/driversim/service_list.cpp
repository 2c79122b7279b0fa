/*
 * Writes the simulated servers and the synthetic market's services as one XML text, and hooks a
 * text provider into the HTTP server as a GET route.
 */
#include "service_list.h"

#include "http_server.h"

namespace testkit::driversim {

std::string serviceListXml(const std::vector<SimServerEntry>& servers, const SyntheticMarket& market) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<Zerl V=\"3\">\n";
    for (const auto& s : servers)
        xml += "  <S ID=\"" + std::to_string(s.id) + "\" N=\"" + s.name + "\" A=\"" + s.host + "\" P=\"" +
               std::to_string(s.port) + "\" T=\"" + std::to_string(s.kind) + "\"/>\n";
    // Groups are numbered by position, independently of service ids: the third market, SQ, is
    // group 3 with service 12.
    int group = 1;
    for (const auto& m : market.markets()) {
        xml += "  <T ID=\"" + std::to_string(group++) + "\" N=\"" + m.name + "\">\n";
        xml += "    <S1 ID=\"" + std::to_string(m.serviceId) + "\" L=\"" + m.name + "\" N=\"" + m.name + "-svc\"/>\n";
        for (const auto& s : servers) xml += "    <S2 ID=\"" + std::to_string(s.id) + "\"/>\n";
        xml += "  </T>\n";
    }
    xml += "</Zerl>\n";
    return xml;
}

void addServiceListRoutes(HttpServer& server, std::function<std::string()> xml) {
    // The provider is moved into the handler, which outlives this call.
    server.route("GET", kServiceListPath, [xml = std::move(xml)](const HttpRequest&) {
        HttpResponse response;
        response.headers["Content-Type"] = "text/xml";
        response.body = xml();
        return response;
    });
}

}  // namespace testkit::driversim
