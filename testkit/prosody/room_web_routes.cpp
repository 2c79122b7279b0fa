/*
 * Builds two small pages as whole HTML strings and routes them on the HTTP server. Each handler
 * counts its request under the mutex, lets the lock go and then builds the page. The sharing page
 * asks the stocks_ callback anew on each request: a GET writes the codes of the user's list into a
 * hidden form field, and a POST reads them back, checks them and appends a share. The mutex guards
 * requests_ and shares_; stocks_ is read without it, so it has to be set before requests come in.
 */
#include "room_web_routes.h"

#include <cstdio>

namespace testkit {

namespace {

// Both arguments go in as they stand, so text from outside must have passed roomWebText first. The
// style has no rule for "flat", which therefore keeps the body's colour.
std::string roomWebPageHtml(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html><head><meta charset='utf-8'><title>" + title +
           "</title><style>body{margin:0;padding:12px;background:#14283c;color:#dce4f5;"
           "font:13px sans-serif}h1{font-size:15px;color:#ffcc66}table{border-collapse:collapse;width:100%}"
           "td,th{border-bottom:1px solid #2c4866;padding:4px 6px;text-align:left}.up{color:#ff4040}"
           ".down{color:#30c030}input{background:#0c1a2a;color:#dce4f5;border:1px solid #3c5a7a}"
           "button{background:#2c5a8c;color:#fff;border:0;padding:4px 12px}</style></head><body>" +
           body + "</body></html>";
}

HttpResponse roomWebAnswer(std::string html) {
    HttpResponse response;
    response.headers["Content-Type"] = "text/html; charset=utf-8";
    response.body = std::move(html);
    return response;
}

// Markup characters of a text shown on the page.
std::string roomWebText(const std::string& text) {
    // Quotes are replaced as well because the page puts text into single-quoted attributes. Each
    // character is looked at once, so the "&" of a written entity is not replaced again: "a<b"
    // becomes "a&lt;b". The bytes of multi-byte UTF-8 characters match no case and pass unchanged.
    std::string out;
    for (const char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '\'')
            out += "&#39;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

std::string roomStockRows(const std::vector<RoomSharedStock>& stocks) {
    std::string rows = "<table><tr><th>代码</th><th>名称</th><th>最新</th><th>涨跌幅</th></tr>";
    for (const RoomSharedStock& s : stocks) {
        // An unchanged price is neither up nor down.
        const char* way = s.changePercent > 0 ? "up" : s.changePercent < 0 ? "down" : "flat";
        char figures[128];
        // The price takes its decimals from the stock and the change has a forced sign: 19.21 with
        // 2 decimals and 1.5 give "19.21" and "+1.50%".
        std::snprintf(figures, sizeof figures, "<td class=%s>%.*f</td><td class=%s>%+.2f%%</td>", way,
                      s.decimals, s.last, way, s.changePercent);
        rows += "<tr><td>" + roomWebText(s.code) + "</td><td>" + roomWebText(s.nameUtf8) + "</td>" + figures +
                "</tr>";
    }
    return rows + "</table>";
}

// The codes of a share: the form's "codes", comma separated, each of
// digits only.
std::vector<std::string> roomSharedCodes(const std::string& text) {
    std::vector<std::string> codes;
    std::string code;
    // The added comma closes the last code, so "600105,000158" needs no extra step after the loop.
    for (const char c : text + ",") {
        if (c == ',') {
            // Empty pieces are skipped: ",600105," gives one code and "" gives none.
            if (!code.empty()) codes.push_back(code);
            code.clear();
        } else if (c >= '0' && c <= '9' && code.size() < 12) {
            code += c;
        } else {
            // One other character, or a 13th digit in a code, drops the codes already read too:
            // "600105;alert(1)" gives an empty list.
            return {};
        }
    }
    return codes;
}

}  // namespace

void RoomWebRoutes::addRoutes(HttpServer& server) {
    // The inner block ends the lock before stockShare runs, which locks the same non-recursive
    // mutex to keep a share; holding it across the call would deadlock.
    server.route("*", kStockShare, [this](const HttpRequest& request) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++requests_[kStockShare];
        }
        return stockShare(request);
    });
    server.route("GET", kTeleCast, [this](const HttpRequest&) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++requests_[kTeleCast];
        }
        return roomWebAnswer(
            roomWebPageHtml("聊天预告",
                            "<h1>聊天预告</h1><p>主题：<input value='今日盘面回顾'></p>"
                            "<p>时间：<input value='2026-12-14 20:00'></p><p><button>提交申请</button></p>"));
    });
}

// GET: the user's 自选股 with a 分享给好友 button, which posts their codes
// back. POST: the share is kept and the page says to whom it went.
HttpResponse RoomWebRoutes::stockShare(const HttpRequest& request) {
    const RoomStockList list = stocks_ ? stocks_(request) : RoomStockList{};
    // Checked before the method, so a POST with no user behind it keeps nothing. Without a
    // callback the list is empty and ends here too.
    if (list.user.empty())
        return roomWebAnswer(
            roomWebPageHtml(kStockShareTitle, "<h1>自选股分享</h1><p>请先登录后再分享自选股。</p>"));
    if (request.method == "POST") {
        const auto fields = parseFormFields(request.body);
        const auto codes = fields.find("codes");
        // A form without "codes" and one with refused codes both end as an empty list, answered
        // below without keeping a share.
        Share share{list.user,
                    codes == fields.end() ? std::vector<std::string>{} : roomSharedCodes(codes->second)};
        if (share.codes.empty())
            return roomWebAnswer(
                roomWebPageHtml(kStockShareTitle, "<h1>自选股分享</h1><p>没有可分享的自选股。</p>"));
        std::vector<RoomSharedStock> shared;
        // The form carries codes only, so names and prices come from the list fetched for this
        // request; the rows follow the order of the posted codes.
        for (const std::string& code : share.codes)
            for (const RoomSharedStock& s : list.stocks)
                if (s.code == code) shared.push_back(s);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            shares_.push_back(share);
        }
        return roomWebAnswer(roomWebPageHtml(
            kSharedTitle, "<h1>已分享给好友</h1><p>" + std::to_string(share.codes.size()) +
                              " 只自选股已分享给您的好友，他们登录后即可看到。</p>" + roomStockRows(shared) +
                              "<p><a href='" + kStockShare + "' style='color:#8fb8ff'>返回自选股</a></p>"));
    }
    std::string codes;
    // Writes the comma-separated form that roomSharedCodes takes apart again on the POST.
    for (const RoomSharedStock& s : list.stocks) codes += (codes.empty() ? "" : ",") + roomWebText(s.code);
    const std::string button =
        list.stocks.empty() ? std::string("<p>您的自选股中还没有股票。</p>")
                            : "<form method='post' action='" + std::string(kStockShare) +
                                  "'><input type='hidden' name='codes' value='" + codes +
                                  "'><p><button id='share' type='submit'>分享给好友</button></p></form>";
    return roomWebAnswer(
        roomWebPageHtml(kStockShareTitle, "<h1>自选股分享</h1>" + roomStockRows(list.stocks) + button));
}

int RoomWebRoutes::requests(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = requests_.find(path);
    // Looks up with find, as a const method cannot use operator[]; a path not asked for yet counts
    // 0.
    return it == requests_.end() ? 0 : it->second;
}

std::vector<RoomWebRoutes::Share> RoomWebRoutes::shares() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shares_;
}

}  // namespace testkit
