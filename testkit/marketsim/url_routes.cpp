/*
 * Registers four GET handlers on the HTTP server, giving fetch code predictable answers: plain
 * text, an error page, a delayed reply and an echo of the query.
 */
#include "url_routes.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "http_server.h"

namespace testkit::marketsim {

void addUrlFetchRoutes(HttpServer& server) {
    server.route("GET", "/fetch/text", [](const HttpRequest&) { return HttpResponse{200, {}, kFetchText}; });
    server.route("GET", "/fetch/missing", [](const HttpRequest&) { return HttpResponse{404, {}, kFetchMissing}; });
    server.route("GET", "/fetch/slow", [](const HttpRequest& r) {
        int ms = 0;
        auto it = r.query.find("ms");
        // Text that is not a number counts as 0, and 20000 is cut to 10000.
        if (it != r.query.end()) ms = std::clamp(std::atoi(it->second.c_str()), 0, 10000);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return HttpResponse{200, {}, "slow"};
    });
    server.route("GET", "/fetch/echo", [](const HttpRequest& r) {
        std::string text;
        // A request without a query gets an empty body.
        for (const auto& [k, v] : r.query) text += k + "=" + v + ";";
        return HttpResponse{200, {}, text};
    });
}

}  // namespace testkit::marketsim
