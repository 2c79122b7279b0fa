#include "chart_routes.h"

#include <cstdio>
#include <memory>
#include <sstream>

#include "text/digest.h"

namespace testkit {

namespace {

HttpResponse text(std::string body, int status = 200) {
    HttpResponse r;
    r.status = status;
    r.headers["Content-Type"] = "text/plain; charset=utf-8";
    r.body = std::move(body);
    return r;
}

std::string query(const HttpRequest& request, const char* key) {
    const auto found = request.query.find(key);
    return found == request.query.end() ? std::string() : found->second;
}

}  // namespace

std::string ChartServiceRoutes::signature(const std::string& inncode, const std::string& begin,
                                          const std::string& end) const {
    return plat::text::md5Hex(inncode + begin + end + config_.signing_key);
}

// The series derived from the day bars: the mid price, the bar's range as
// the upper and lower values, the close as the modal point.
HttpResponse ChartServiceRoutes::proSticks(const HttpRequest& request) const {
    const std::string inncode = query(request, "inncode"), begin = query(request, "bDate"),
                      end = query(request, "eDate"), code = query(request, "code");
    if (inncode.empty() || begin.empty() || code != signature(inncode, begin, end)) return text("2");
    const auto bars = config_.bars ? config_.bars(static_cast<std::uint32_t>(std::stoul(inncode)),
                                                  std::stoull(begin) - std::stoull(begin) % 1000000000ULL)
                                   : std::vector<ChartDayBar>{};
    if (bars.empty()) return text("1");
    std::ostringstream json;
    json.imbue(std::locale::classic());
    json << "[";
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto& b = bars[i];
        const double mid = (b.high + b.low) / 2;
        json << (i ? "," : "") << "{\"date\":" << b.date + 150000000ULL << ",\"mid_price\":" << mid
             << ",\"value_plus\":" << b.high << ",\"value_minus\":" << b.low << ",\"modal_point\":" << b.close
             << ",\"modal_count\":" << (1 + i % 9) << ",\"value_plus_volume\":" << b.volume * 0.3
             << ",\"value_minus_volume\":" << b.volume * 0.2 << ",\"modal_point_volume\":" << b.volume * 0.5
             << ",\"modal_count_volume\":" << b.volume << "}";
    }
    json << "]";
    HttpResponse r = text(json.str());
    r.headers["Content-Type"] = "application/json";
    return r;
}

HttpResponse ChartServiceRoutes::mine(const HttpRequest& request) const {
    const std::string type = query(request, "t"), code = query(request, "c");
    if (type.empty() || code.empty() || !config_.mine_days) return text("", 404);
    std::string body;
    for (const auto& [day, title] : config_.mine_days(std::atoi(type.c_str()), code))
        body += std::to_string(day) + "|" + title + "\n";
    return text(body);
}

void ChartServiceRoutes::addRoutes(HttpServer& server) const {
    auto self = std::make_shared<ChartServiceRoutes>(*this);
    server.route("GET", "/rest/testmongo.aspx", [self](const HttpRequest& r) { return self->proSticks(r); });
    server.route("GET", "/servlet/mine", [self](const HttpRequest& r) { return self->mine(r); });
}

}  // namespace testkit
