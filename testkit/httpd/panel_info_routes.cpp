/*
 * Builds small HTML pages about a stock topic, with figures invented from a hash in place of real
 * data. A request's path is matched against one topic table, which also supplies the title and
 * pop-up size. The pop-up page shows one code from the query, the full page a fixed list of codes;
 * both hash the same key, so a code has the same figures on either page. The handlers keep a
 * pointer to the PanelInfoRoutes object, which must outlive their use.
 */
#include "panel_info_routes.h"

#include <array>
#include <cctype>
#include <cstdio>

#include "testkit/support/xml_text.h"

namespace testkit {

namespace {

// findTopic returns pointers into this table, which stay valid because it has static storage.
// addRoutes also registers one full page per row, so a new row brings its own route.
constexpr std::array<PanelInfoRoutes::Topic, 5> kPanelInfoTopics = {{
    {"company", "公司概况", 400, 260},
    {"finance", "财务分析", 420, 280},
    {"holders", "股东研究", 400, 260},
    {"dividend", "分红融资", 380, 240},
    {"rating", "机构评级", 380, 240},
}};

// The cast to unsigned char in the loop keeps isalnum defined for bytes above 0x7F.
bool panelInfoPlainCode(const std::string& code) {
    if (code.empty() || code.size() > 16) return false;
    for (unsigned char c : code)
        if (!std::isalnum(c)) return false;
    return true;
}

// This is the 32-bit FNV-1a hash; the multiplication is meant to wrap, which is well defined for
// unsigned values. Unlike std::hash, it gives the same value with any standard library.
std::uint32_t panelInfoHash(const std::string& text) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    return h;
}

// Inserts its arguments as they stand, so callers must escape text that doesn't come from the
// program itself.
HttpResponse panelInfoHtml(int status, const std::string& title, const std::string& style, const std::string& body) {
    HttpResponse r;
    r.status = status;
    r.headers["Content-Type"] = "text/html; charset=utf-8";
    r.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title><style>body{margin:0;"
             "background:#141a26;color:#c8d2e6;font:12px sans-serif}" + style + "</style></head><body>" + body +
             "</body></html>";
    return r;
}

}  // namespace

const PanelInfoRoutes::Topic* PanelInfoRoutes::findTopic(const std::string& path) {
    for (const Topic& topic : kPanelInfoTopics)
        if (path == topic.path) return &topic;
    return nullptr;
}

void PanelInfoRoutes::addRoutes(HttpServer& server) const {
    server.route("GET", "/pop/*", [this](const HttpRequest& r) { return popupPage(r); });
    for (const Topic& topic : kPanelInfoTopics)
        server.route("GET", std::string("/") + topic.path, [this](const HttpRequest& r) { return fullPage(r); });
}

HttpResponse PanelInfoRoutes::popupPage(const HttpRequest& request) const {
    // Five is the length of "/pop/", so "/pop/finance" becomes "finance". A shorter path becomes
    // empty and ends in the 404 below.
    const Topic* topic = findTopic(request.path.size() > 5 ? request.path.substr(5) : std::string());
    if (topic == nullptr) return panelInfoHtml(404, "not found", "", "<p>not found</p>");
    const auto found = request.query.find("code");
    const std::string code = found == request.query.end() ? std::string() : found->second;
    if (!panelInfoPlainCode(code)) return panelInfoHtml(400, "bad code", "", "<p>bad code</p>");
    // An unset std::function throws when called, hence the test; an empty name falls back to the
    // code.
    std::string name = config_.goods_name ? config_.goods_name(code) : std::string();
    if (name.empty()) name = code;
    const std::uint32_t h = panelInfoHash(std::string(topic->path) + "|" + code);
    char figures[256];
    // The score runs from 5.0 to 9.9, the rank from 1 to 300, and the day stops at 28 so that it
    // exists in any month. For h = 1000 the row shows 5.2, rank 15 and 2026-05-03.
    std::snprintf(figures, sizeof figures,
                  "<tr><td>评分</td><td>%u.%u</td></tr><tr><td>同业排名</td><td>%u</td></tr>"
                  "<tr><td>更新</td><td>2026-%02u-%02u</td></tr>",
                  h % 5 + 5, h / 7 % 10, h / 71 % 300 + 1, h / 13 % 12 + 1, h / 17 % 28 + 1);
    char style[128];
    // With border-box the padding counts towards the size, so a 400 by 260 pop-up keeps 384 by 244
    // pixels for its content.
    std::snprintf(style, sizeof style, ".pop{width:%dpx;height:%dpx;overflow:hidden;padding:8px;box-sizing:border-box}",
                  topic->width, topic->height);
    return panelInfoHtml(200, topic->title, style,
                         "<div class=\"pop\"><h3>" + xmlEscaped(name) + " " + topic->title +
                             "</h3><table>" + figures + "</table><p class=\"code\">" + xmlEscaped(code) +
                             "</p></div>");
}

HttpResponse PanelInfoRoutes::fullPage(const HttpRequest& request) const {
    const Topic* topic = findTopic(request.path.size() > 1 ? request.path.substr(1) : std::string());
    // addRoutes registers only known topics for this page; the check serves direct calls, since
    // the method is public.
    if (topic == nullptr) return panelInfoHtml(404, "not found", "", "<p>not found</p>");
    // The topic over the market's leading shares, one row each.
    static const char* const kCodes[] = {"600105", "600112", "000158", "600131", "000173", "600147", "000126", "600189"};
    std::string rows;
    for (const char* code : kCodes) {
        std::string name = config_.goods_name ? config_.goods_name(code) : std::string();
        if (name.empty()) name = code;
        // The key must stay the same as in popupPage, for example "finance|600105", or the two
        // pages would disagree.
        const std::uint32_t h = panelInfoHash(std::string(topic->path) + "|" + code);
        char figures[160];
        std::snprintf(figures, sizeof figures, "<td>%u.%u</td><td>%u</td><td>2026-%02u-%02u</td>", h % 5 + 5,
                      h / 7 % 10, h / 71 % 300 + 1, h / 13 % 12 + 1, h / 17 % 28 + 1);
        rows += std::string("<tr><td>") + code + "</td><td>" + xmlEscaped(name) + "</td>" + figures + "</tr>";
    }
    return panelInfoHtml(200, topic->title,
                         "h2{font-size:16px;color:#f0c040;margin:0;padding:12px 18px;border-bottom:1px solid #2c3340}"
                         "table{border-collapse:collapse;margin:10px 18px}td,th{padding:5px 14px;text-align:left;"
                         "border-bottom:1px solid #2c3340}th{color:#8f98ad;font-weight:normal}",
                         std::string("<h2>") + topic->title + "</h2><table><tr><th>代码</th><th>简称</th><th>评分</th>"
                         "<th>同业排名</th><th>更新</th></tr>" + rows + "</table>");
}

}  // namespace testkit
