/*
 * Serves small HTML pages that exercise a browser client, each put together as a string when it is
 * requested. The market page is filled from a row source or a fixed table, and its links call the
 * terminal through script. Other pages try the page object, popups, downloads, quota requests, a
 * failing frame and console output, and several report their progress by a script call. The slow
 * page alone makes its handler wait: release() lets it go on, and slowRequested() tells that it
 * was reached, both through state under lock_.
 */
#include "browser_routes.h"

#include <chrono>
#include <cstdio>

#include "index_group_routes.h"

namespace testkit {

namespace {

// Declares UTF-8 in the header, which pages with Chinese text but no charset of their own, such as
// the console page, depend on.
HttpResponse html(std::string body) {
    HttpResponse r;
    r.headers["Content-Type"] = "text/html; charset=utf-8";
    r.body = std::move(body);
    return r;
}

// Reports through the page object so the parent program sees it.
const char* const kReport = "function report(t) { qvclient.uiapp.loadurl(t); }";

// The terminal's browser pane hands the page the object `qvbrowser`; in
// the browser program the calls go nowhere.
const char* const kTerminal =
    "function terminal(method, args) {"
    " if (window.qvbrowser) qvbrowser.invoke(method, JSON.stringify(args), function () {}); }";

// A text inside a single-quoted script string inside a double-quoted
// attribute: the fixtures' names and codes are plain, this keeps them so.
std::string scriptText(const std::string& text) {
    // Drops characters instead of escaping them: "a'b#c" becomes "abc". '#' goes too because it
    // separates the fields of a message, and one inside a code would shift those after it.
    std::string out;
    for (char c : text)
        if (c != '\'' && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&' && c != '#') out += c;
    return out;
}

// `args` goes in as a script expression without escaping, so it must hold no double quote, which
// would end the attribute; texts in it belong in scriptText() first. "return false" keeps the
// click from following the href.
std::string call(const std::string& method, const std::string& args) {
    return "onclick=\"terminal('" + method + "', " + args + "); return false;\"";
}

std::string indexTable(const std::vector<BrowserIndexRow>& rows) {
    std::string html = "<table><tr><th>名称</th><th>最新</th><th>涨跌幅</th><th></th></tr>";
    bool first = true;
    for (const BrowserIndexRow& row : rows) {
        // The class for the colour: 0.82 gives "up", -0.35 "down" and exactly 0 "flat", for which
        // the page has no style rule, so it keeps the normal text colour.
        const char* way = row.changePercent > 0 ? "up" : row.changePercent < 0 ? "down" : "flat";
        char figures[160];
        // The row's own decimals set the precision of the price, and the plus sign is printed as
        // well: 3245.61 and 0.82 with 2 decimals show as "3245.61" and "+0.82%".
        std::snprintf(figures, sizeof figures, "<td class='%s'>%.*f</td><td class='%s'>%+.2f%%</td>", way, row.decimals,
                      row.last, way, row.changePercent);
        // A name opens its goods in the terminal's K-line page (kind 5:
        // page digit, code, market); the first is also the page's link.
        const std::string open = "[5, '1#" + scriptText(row.code) + "#" + std::to_string(row.market) + "']";
        // Only the first row gets the fixed id "link", so a test can click it without knowing a
        // code; later ones are named after theirs, such as "open-399001". The space at the end
        // separates it from the href.
        const std::string id = "id='" + (first ? std::string("link") : "open-" + scriptText(row.code)) + "' ";
        // The second link's id has the same form in every row, the first included: "add-000001".
        // Its message names the goods by id, whereas the name link uses code and market.
        html += "<tr><td><a " + id + "href='#top' " + call("message", open) + ">" + row.name + "</a></td>" + figures +
                "<td><a id='add-" + scriptText(row.code) + "' class='add' href='#top' " +
                call("message", "[22, '1#" + std::to_string(row.id) + "#0#0']") + ">加自选</a></td></tr>";
        first = false;
    }
    return html + "</table>";
}

// Below the table: a headline of the host's news in the terminal's news
// dialog (kind 3, the page's address), a category of the main tab (kind
// 8), the same with a text for its page (kind 15), an indicator group
// (kind 21), a cloud indicator over the first row's goods (kind 22,
// operation 2) and a chat with the expert in the IM client (a private-chat
// request, type "100", which the terminal hands on).
std::string pageLinks(const std::vector<BrowserIndexRow>& rows, const std::string& chatPartner) {
    // Without rows the cloud indicator is sent goods "0", so the link stays well formed.
    const std::string goods = rows.empty() ? std::string("0") : std::to_string(rows.front().id);
    // location.origin is worked out in the page at the click, so the news link fits whatever port
    // the server has. indexGroup() is defined in the head of the market page; this fragment needs
    // it there.
    return "<div class='links'>"
           "<a id='news' href='#top' " + call("message", "[3, location.origin + '/news/1']") + ">市场要闻</a>"
           "<a id='category' href='#top' " + call("message", "[8, '1#1#0#0']") + ">沪深行情</a>"
           "<a id='category-text' href='#top' " + call("message", "[15, '1#2#资金流向']") + ">资金流向</a>"
           "<a id='index-group' href='#top' " + call("message", "[21, indexGroup()]") + ">趋势组合</a>"
           "<a id='cloud-index' href='#top' " + call("message", "[22, '2#" + goods + "#0#MACD']") + ">云指标 MACD</a>"
           "<button id='share' " + call("sendtoim", "['{name:,username:" + scriptText(chatPartner) + ",type:100}']") +
           ">和专家聊天</button>"
           "</div>";
}

// Used when no row source is set. The changes have both signs, so both colours appear.
const std::vector<BrowserIndexRow> kFixedIndexRows = {{"上证指数", 3245.61, 0.82, 2, "000001", 1, 1},
                                                      {"深证成指", 10562.37, -0.35, 2, "399001", 2, 2},
                                                      {"创业板指", 2143.08, 1.06, 2, "399006", 2, 3}};

}  // namespace

// Takes the first trade group of type 2 and otherwise the first trade group of any type, so the
// list must hold at least one.
std::string BrowserRoutes::indexGroupText(std::uint32_t goods) {
    const IndexGroupsOfGoods groups = IndexGroupRoutes::fromIndicators(goods, IndexGroupRoutes::servedIndicators());
    for (const IndexGroupDescription& group : groups.trade)
        if (group.type == 2) return IndexGroupRoutes::pageText(goods, group);
    return IndexGroupRoutes::pageText(goods, groups.trade.front());
}

// Some handlers keep `this`, so the object must outlive the server's use of the routes.
void BrowserRoutes::addRoutes(HttpServer& server) {
    const HttpHandler todaysMarket = [this](const HttpRequest&) {
        // Asked for on each request, so a reload shows the source's current rows.
        const std::vector<BrowserIndexRow> rows = indexRows_ ? indexRows_() : kFixedIndexRows;
        // The script reports "loaded" with the path, then on resizing a text such as
        // "size:800x600". A size is reported once until it changes, and widths of 100 or less are
        // passed over.
        return html(std::string("<!DOCTYPE html><html><head><meta charset='utf-8'><title>行情资讯</title>"
                                "<style>body{margin:0;padding:12px 16px;background:#1d202c;color:#d6dae4;font:14px sans-serif}"
                                "h1{font-size:18px;color:#f0c040;margin:0 0 10px}"
                                "table{border-collapse:collapse;width:100%}td,th{padding:5px 8px;border-bottom:1px solid #3a4156}"
                                "th{color:#8f98ad;font-weight:normal;text-align:left}td.up{color:#ff5050}td.down{color:#3cc864}"
                                "a{color:#6fa8ff;text-decoration:none}a.add{color:#f0c040;font-size:12px}"
                                ".links{margin-top:12px}.links a{margin-right:18px}"
                                "button{background:#2a3042;color:#d6dae4;border:1px solid #3a4156;padding:4px 10px}"
                                "input{background:#14161f;color:#d6dae4;border:1px solid #3a4156;padding:4px 6px;margin-top:10px}"
                                "</style><script>") +
                    kReport + kTerminal + "function indexGroup() { return JSON.stringify(" +
                    indexGroupText(rows.empty() ? 0 : rows.front().id) + "); }" +
                    "var last = '';"
                    "function size() { var s = 'size:' + innerWidth + 'x' + innerHeight;"
                    " if (s !== last && innerWidth > 100) { last = s; report(s); } }"
                    "window.addEventListener('resize', size);"
                    "window.addEventListener('load', function () { report('loaded ' + location.pathname); });"
                    "</script></head><body><h1>今日行情</h1>" + indexTable(rows) + pageLinks(rows, chatPartner_) +
                    "<br><input id='field' placeholder='输入代码或简称'></body></html>");
    };
    // The same handler answers both addresses, so the page reports its own path to tell them
    // apart.
    server.route("GET", kPage, todaysMarket);
    server.route("GET", kMarketNews, todaysMarket);
    server.route("GET", kNatives, [](const HttpRequest&) {
        // Calls the page object's methods in a fixed order with varied argument counts and types.
        // Only the two calls in try blocks turn an exception into a report; one raised elsewhere
        // stops the script, so "done" shows that the whole list ran. The reports use loadurl too
        // and arrive among the calls under test.
        return html(std::string("<!DOCTYPE html><html><head><meta charset='utf-8'><title>natives</title><script>") +
                    kReport +
                    "window.onload = function () { var u = qvclient.uiapp;"
                    " u.loadurl('a.htm'); u.loadurl();"
                    " u.changetoolboxcontext('x', 'y');"
                    " u.nextto('a', 'b', 'c');"
                    " u.entryliveroom('r1');"
                    " u.installSelect('A', 'B');"
                    " u.gotolable('a', 'b', 'c', 'd');"
                    " u.wapuserinfo('a', 'b', 'c', 'd');"
                    " u.gotoguba('g1', 'g2', 'g3');"
                    " u.IndicatorsCloud('f', 7); u.IndicatorsCloud('f', '7');"
                    " u.callindexgroup('grp');"
                    " u.call_QuantSelStock(3, 'b', 'c', 'd');"
                    " report('company:' + u.company());"
                    " try { u.enablekeyboard(); report('no exception'); } catch (e) { report('raised:' + e.message); }"
                    " try { u.setQuoteCallback(1, 2); } catch (e) { report('raised:' + e.message); }"
                    " report('getInstalled:' + u.getInstalled());"
                    " report('done'); };"
                    "</script></head><body>natives</body></html>");
    });
    server.route("GET", kSlow, [this](const HttpRequest&) {
        // Held while the flag is set and given up during the wait, so release() and
        // slowRequested() can get in.
        std::unique_lock<std::mutex> guard(lock_);
        slowRequested_ = true;
        // The condition is tested before sleeping, so a release() that came before the request is
        // not lost. After 30 seconds the page is sent anyway, which keeps a forgotten release()
        // from blocking the handler for good.
        released_.wait_for(guard, std::chrono::seconds(30), [this] { return release_; });
        return html("<!DOCTYPE html><html><head><title>slow</title></head><body>slow</body></html>");
    });
    server.route("GET", kPopupOpener, [](const HttpRequest& r) {
        // Chooses the popup call: "1" gives poppage2, and no value or any other gives poppage. The
        // query text itself never enters the page.
        const auto kind = r.query.count("kind") ? r.query.at("kind") : std::string("0");
        // Reload() is there for others to call; every call shows in the title as "reloaded 1",
        // "reloaded 2" and so on.
        return html(std::string("<!DOCTYPE html><html><head><meta charset='utf-8'><title>opener</title><script>"
                                "var reloads = 0; function Reload() { reloads++; document.title = 'reloaded ' + reloads; }"
                                "window.onload = function () { qvclient.uiapp.") +
                    (kind == "1" ? "poppage2" : "poppage") +
                    "(location.origin + '/browser/page.html', '委托确认', true, 520, 360); };"
                    "</script></head><body>opener</body></html>");
    });
    server.route("GET", kDownload, [](const HttpRequest&) {
        HttpResponse r;
        r.headers["Content-Type"] = "application/octet-stream";
        // The offered name climbs two folders: a client that joined it unchanged to its download
        // folder would write outside that folder.
        r.headers["Content-Disposition"] = "attachment; filename=\"../../report.csv\"";
        r.body = "code,name\n600036,bank\n";
        return r;
    });
    server.route("GET", kQuota, [](const HttpRequest& r) {
        // A comma-separated list. The page keeps only whole numbers, negative ones included:
        // "1024,abc,-5" leaves 1024 and -5. An empty list reports "quota done" at once.
        const std::string sizes = r.query.count("sizes") ? r.query.at("sizes") : std::string();
        return html(std::string("<!DOCTYPE html><html><head><title>quota</title><script>") + kReport +
                    "var sizes = '" + sizes + "'.split(',').filter(function (s) { return /^-?[0-9]+$/.test(s); });"
                    "function ask(i) {"
                    " if (i === sizes.length) { report('quota done'); return; }"
                    " var n = Number(sizes[i]);"
                    " navigator.webkitPersistentStorage.requestQuota(n,"
                    "  function (granted) { report('quota:' + n + '=' + granted); ask(i + 1); },"
                    "  function (e) { report('quota:' + n + ' failed ' + e.name); ask(i + 1); }); }"
                    "window.onload = function () { ask(0); };"
                    "</script></head><body>quota</body></html>");
    });
    server.route("GET", kFailingFrame, [](const HttpRequest& r) {
        // The port becomes part of the frame's address, so it may hold digits only; an empty text
        // or one like "80a" is replaced by "9".
        std::string port = r.query.count("port") ? r.query.at("port") : std::string("9");
        if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos) port = "9";
        return html(std::string("<!DOCTYPE html><html><head><title>framed</title><script>") + kReport +
                    "window.onload = function () { report('framed'); };"
                    "</script></head><body>framed<iframe src='http://127.0.0.1:" + port +
                    "/inner.html'></iframe></body></html>");
    });
    server.route("GET", kConsole, [](const HttpRequest&) {
        // One message of each level, the first with characters outside ASCII, so that both level
        // and encoding can be checked.
        return html("<!DOCTYPE html><html><head><title>console</title><script>console.log('第一行');"
                    "console.error('second line');</script></head><body>console</body></html>");
    });
}

void BrowserRoutes::release() {
    {
        // Set under the lock so that a handler between testing the flag and going to sleep can't
        // miss the change. The notice follows after unlocking, so the woken handler need not wait
        // for the lock.
        std::lock_guard<std::mutex> guard(lock_);
        release_ = true;
    }
    released_.notify_all();
}

// Becomes true when the slow handler starts, before any answer is sent, so a test can wait for it
// and act while the page is still loading.
bool BrowserRoutes::slowRequested() const {
    std::lock_guard<std::mutex> guard(lock_);
    return slowRequested_;
}

}  // namespace testkit
