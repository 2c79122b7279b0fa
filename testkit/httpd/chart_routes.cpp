/*
 * Answers GET requests for chart data with plain text, JSON or small HTML pages. addRoutes binds
 * four paths to handlers on one shared copy of the object; a handler reads its query, asks the
 * configured callbacks and builds the reply, keeping nothing between requests. mine and mineList
 * both take a day's items from dayItems, so the width and line count that mine announces describe
 * the list that mineList shows.
 */
#include "chart_routes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// A missing key and an empty value look the same to the handlers, which refuse both where they
// need the value.
std::string query(const HttpRequest& request, const char* key) {
    const auto found = request.query.find(key);
    return found == request.query.end() ? std::string() : found->second;
}

// Title and body go in as they stand, so callers pass query text through htmlText first.
HttpResponse htmlPage(const std::string& title, const std::string& body) {
    HttpResponse r;
    r.status = 200;
    r.headers["Content-Type"] = "text/html; charset=utf-8";
    r.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>" + body +
             "</body></html>";
    return r;
}

// Query texts go back into the page as text, never as markup.
std::string htmlText(const std::string& text) {
    std::string out;
    // One pass over the input, so the '&' of an entity just written is not escaped again.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// FNV-1a: the same figures for the same query on every run and machine.
std::uint32_t queryHash(const std::string& text) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    return h;
}

// Characters of a UTF-8 text: the bytes that start one.
std::size_t chartRouteUtf8Chars(const std::string& text) {
    std::size_t n = 0;
    // Continuation bytes have the form 10xxxxxx and add 0: the six bytes of "公告" count as 2.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// Checks the form alone: 2024-99-99 passes. The length test comes first because it keeps d[4] and
// d[7] in range. mineList writes the day into its page without htmlText, relying on nothing but
// digits and the two dashes getting through.
bool plainDate(const std::string& d) {
    if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
    for (std::size_t i = 0; i < d.size(); ++i)
        if (i != 4 && i != 7 && (d[i] < '0' || d[i] > '9')) return false;
    return true;
}

}  // namespace

std::string ChartServiceRoutes::signature(const std::string& inncode, const std::string& begin,
                                          const std::string& end) const {
    // The parts are joined without separators, so a client has to hash them in exactly this order.
    return plat::text::md5Hex(inncode + begin + end + config_.signing_key);
}

// The series derived from the day bars: the mid price, the bar's range as
// the upper and lower values, the close as the modal point.
HttpResponse ChartServiceRoutes::proSticks(const HttpRequest& request) const {
    const std::string inncode = query(request, "inncode"), begin = query(request, "bDate"),
                      end = query(request, "eDate"), code = query(request, "code");
    // Both refusals, "2" here and "1" below, go out with status 200; a client tells them from a
    // series by the body. eDate counts in the signature alone and does not cut the series.
    if (inncode.empty() || begin.empty() || code != signature(inncode, begin, end)) return text("2");
    // The remainder drops the nine time digits, so the first day is asked for whole:
    // 20240105093000000 becomes 20240105000000000.
    const auto bars = config_.bars ? config_.bars(static_cast<std::uint32_t>(std::stoul(inncode)),
                                                  std::stoull(begin) - std::stoull(begin) % 1000000000ULL)
                                   : std::vector<ChartDayBar>{};
    if (bars.empty()) return text("1");
    // The service speaks the goods' scaled prices, as its bars do.
    int scale = config_.price_scale ? config_.price_scale(static_cast<std::uint32_t>(std::stoul(inncode))) : 0;
    if (scale <= 0) scale = 100;
    // Rounds to a whole number of price steps: with scale 100, a high of 12.40 and a low of 12.30
    // give a mid price of 1235.
    auto scaled = [scale](double units) { return static_cast<double>(std::llround(units * scale)); };
    std::ostringstream json;
    // A global locale with digit grouping or a decimal comma would otherwise break the JSON
    // numbers.
    json.imbue(std::locale::classic());
    json << "[";
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto& b = bars[i];
        const double mid = scaled((b.high + b.low) / 2);
        // The sum fills the time digits: 20240105000000000 becomes 20240105150000000. The plus,
        // minus and modal volumes are 0.3, 0.2 and 0.5 of the bar's volume and so add up to it;
        // modal_count runs from 1 to 9 and starts again.
        json << (i ? "," : "") << "{\"date\":" << b.date + 150000000ULL << ",\"mid_price\":" << mid
             << ",\"value_plus\":" << scaled(b.high) << ",\"value_minus\":" << scaled(b.low)
             << ",\"modal_point\":" << scaled(b.close)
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
    static const char* const kFlags[] = {"001", "010", "100", "011", "101"};
    std::string body;
    for (const auto& [day, given] : config_.mine_days(std::atoi(type.c_str()), code)) {
        char date[16];
        // Splits the packed day: 20240105 gives 2024, 01 and 05, the form that plainDate accepts
        // when the client sends it back to mineList.
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", day / 10000 % 10000, day / 100 % 100, day % 100);
        const std::vector<std::string> items = dayItems(std::atoi(type.c_str()), code, date);
        // Ends as the length of the longest item in characters, not bytes; it stays 0 for a day
        // without items.
        std::size_t width = 0;
        for (const auto& item : items) width = std::max(width, chartRouteUtf8Chars(item));
        // Flags from the source win; the hashed choice keeps the same day on the same flags in
        // later requests.
        const std::string flags = given.empty() ? kFlags[queryHash(code + "|" + date) % 5] : given;
        body += flags + "|" + date + "|" + std::to_string(width) + "|" + std::to_string(items.size()) + "\n";
    }
    return text(body);
}

std::vector<std::string> ChartServiceRoutes::dayItems(int type, const std::string& code, const std::string& day) const {
    if (config_.mine_items) return config_.mine_items(type, code, day);
    static const char* const kTopics[] = {"公司公告", "业绩预告", "研究报告", "股东大会决议", "分红派息实施",
                                          "重大合同", "机构调研纪要"};
    std::vector<std::string> items;
    const std::uint32_t h = queryHash(code + "|" + day);
    // Makes one to three items. Steps of 5 modulo 7 cannot repeat a topic within a day: h = 8
    // gives three items with topics 2, 0 and 5.
    for (std::uint32_t i = 0; i <= h % 3; ++i) items.push_back(code + " " + kTopics[(h / 3 + i * 5) % 7] + " (" + day + ")");
    return items;
}

HttpResponse ChartServiceRoutes::mineList(const HttpRequest& request) const {
    const std::string type = query(request, "t"), code = query(request, "c"), day = query(request, "d");
    if (type.empty() || code.empty() || !plainDate(day)) return text("", 404);
    // The day is not checked against mine_days, so a day that mine does not list still gets a
    // page.
    const std::vector<std::string> items = dayItems(std::atoi(type.c_str()), code, day);
    std::string body = "<div class=\"list\"><h3>" + htmlText(code) + " " + day + "</h3><ul>";
    for (const auto& item : items) body += "<li>" + htmlText(item) + "</li>";
    body += "</ul></div>";
    return htmlPage("信息地雷", body);
}

HttpResponse ChartServiceRoutes::indicatorPage(const HttpRequest& request) const {
    const std::string name = query(request, "name"), si = query(request, "si");
    if (name.empty()) return text("", 404);
    // Text that is no number gives id 0, and the page then shows the name of goods 0 or "0".
    const std::uint32_t goods = static_cast<std::uint32_t>(std::strtoul(si.c_str(), nullptr, 10));
    std::string goodsName = config_.goods_name ? config_.goods_name(goods) : std::string();
    if (goodsName.empty()) goodsName = std::to_string(goods);
    const std::uint32_t h = queryHash(name + "|" + si);
    // For h = 12345 the page shows 1000 + 3345 = 4345 users and a rate of 40 + 7 = 47%; the rate
    // stays within 40 to 70.
    const std::string body = "<div class=\"indicator\"><h3>" + htmlText(name) + "</h3><p>" + htmlText(goodsName) +
                             "</p><p>使用人数：" + std::to_string(1000 + h % 9000) + "</p><p>近一月胜率：" +
                             std::to_string(40 + h % 31) + "%</p></div>";
    return htmlPage(htmlText(name), body);
}

void ChartServiceRoutes::addRoutes(HttpServer& server) const {
    // The handlers share ownership of this copy, so the original may go away after registration.
    // Whatever the callbacks refer to still has to live as long as requests are served.
    auto self = std::make_shared<ChartServiceRoutes>(*this);
    server.route("GET", "/rest/testmongo.aspx", [self](const HttpRequest& r) { return self->proSticks(r); });
    server.route("GET", "/servlet/mine", [self](const HttpRequest& r) { return self->mine(r); });
    server.route("GET", "/servlet/minelist", [self](const HttpRequest& r) { return self->mineList(r); });
    server.route("GET", "/kmrinner/right/Alert3", [self](const HttpRequest& r) { return self->indicatorPage(r); });
}

}  // namespace testkit
