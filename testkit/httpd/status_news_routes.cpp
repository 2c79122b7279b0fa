/*
 * Serves the terminal's scrolling headlines, the pages they link to, and the video and application
 * pages. The scroll route hands out three editions in turn, driven by a request counter, unless a
 * test has set a fixed fragment. A headline's link carries the request number and its place in the
 * list, from which the news page finds the same title again. The stall route holds its reply until
 * release() is called or a time limit passes. The lock guards the fragment, the counter and the
 * stall flags, which handlers share with the test.
 */
#include "status_news_routes.h"

#include <chrono>
#include <cstdio>
#include <iterator>

#include "testkit/support/xml_text.h"
#include "text/text.h"

namespace testkit {

namespace {

// Three editions of the day's headlines, nine each. They name markets and
// sectors, never a company: the world's shares are made afresh.
const std::vector<std::vector<std::string>> kStatusNewsEditions = {
    {"央行开展逆回购操作 市场流动性合理充裕", "券商早评：指数震荡蓄势 关注科技主线", "北向资金早盘净流入超二十亿元",
     "统计局：上月社会消费品零售总额同比增长", "沪深两市成交额连续五日突破万亿", "新能源汽车产销两旺 产业链景气延续",
     "食品饮料板块三季报出炉 净利润同比增长三成", "智能电网招标启动 电力设备订单放量", "多家上市公司拟回购股份用于员工持股"},
    {"期指主力合约小幅升水 多头增仓", "外汇局：跨境资金流动总体平稳", "半导体板块午后拉升 多股涨停",
     "发改委部署稳就业稳物价工作", "国债期货全线收涨 十年期创新高", "港股恒生指数收涨逾一个百分点",
     "医药板块迎创新药集中获批", "乘联会：十一月乘用车销量同比增长", "再融资审核提速 多家企业拟定增扩产"},
    {"沪指收复三千二百点 成交温和放大", "主力资金净流入电子行业居首", "螺纹钢期货夜盘走强",
     "证监会：持续推进资本市场高水平开放", "人民币中间价上调 创近期新高", "黄金期货高位震荡 避险需求回升",
     "海上风电项目密集签约 电力板块走强", "上市公司年度分红方案陆续出炉", "房企销售回款稳步改善"},
};

// The type must name the charset the body's bytes are really in: the scroll text is GBK, while the
// other pages are UTF-8.
HttpResponse statusNewsPage(std::string body, const char* type) {
    HttpResponse r;
    r.headers["Content-Type"] = type;
    r.body = std::move(body);
    return r;
}

// The page of a headline of the feed, "/news/<edition>/<n>.html": the
// headline over a short report, in the terminal's dark colours. Another
// address under /news/ gets the column's front page.
std::string headlinePage(const std::string& path) {
    int edition = -1, n = 0;
    std::string title = "财经要闻";
    // The result 2 means that both numbers were read. The lower bounds keep the casts below from
    // turning a negative number into a huge index.
    if (std::sscanf(path.c_str(), "/news/%d/%d.html", &edition, &n) == 2 && edition >= 0 && n >= 1) {
        // The edition in the link is the unreduced request number, so it is wrapped here as in
        // editionTitles: "/news/4/2.html" gives 4 % 3 = 1, the second edition, and its second
        // title. A number past the end of the list keeps the default title.
        const auto& titles = kStatusNewsEditions[static_cast<std::size_t>(edition) % kStatusNewsEditions.size()];
        if (static_cast<std::size_t>(n) <= titles.size()) title = titles[static_cast<std::size_t>(n) - 1];
    }
    return "<!DOCTYPE html><html><head><meta charset='utf-8'><title>" + title +
           "</title><style>body{margin:0;background:#15181d;color:#d6dae4;font:14px/1.8 sans-serif}"
           "h1{font-size:20px;line-height:1.4;margin:0;padding:18px 24px 8px;color:#f0c040}"
           ".meta{padding:0 24px 12px;color:#7d879a;font-size:12px;border-bottom:1px solid #2c3340}"
           "p{margin:12px 24px;text-indent:2em}</style></head><body><h1>" +
           title +
           "</h1><div class='meta'>财经要闻 · 本地演示行情</div>"
           "<p>本文为演示环境中的资讯正文，标题与终端资讯滚动条中所列一致。</p>"
           "<p>行情数据来自本地演示市场，仅用于展示终端的资讯页面，不构成任何投资建议。</p></body></html>";
}

// The programmes of the video page; each has a page of its own.
constexpr const char* kStatusNewsVideos[] = {"早盘直播：指数震荡 关注成交变化", "午间点评：板块轮动加速",
                                             "收评：两市小幅收涨"};

// The applications of the tool box's list: name, page, what it offers.
constexpr const char* kStatusNewsApps[][3] = {
    {"财经日历", "calendar", "重要经济数据与事件"}, {"新股申购", "ipo", "今日申购与中签查询"},
    {"融资融券", "margin", "两融余额与标的明细"},   {"龙虎榜", "toplist", "营业部买卖席位追踪"},
    {"研报中心", "reports", "机构研报与评级汇总"},  {"大宗交易", "block", "折溢价与成交明细"},
    {"股东户数", "holders", "筹码集中度变化"},      {"帮助", "help", "使用指南与常见问题"}};

// A page of the video dialog and the applications in the terminal's dark
// colours.
std::string videoPage(const std::string& title, const std::string& body) {
    // Title and body go in unescaped because the body is markup; callers must escape foreign text
    // first.
    return "<!DOCTYPE html><html><head><meta charset='utf-8'><title>" + title +
           "</title><style>body{margin:0;background:#15181d;color:#d6dae4;font:14px sans-serif}"
           "h1{font-size:16px;margin:0;padding:10px 14px;background:#1f2530;color:#f0c040}"
           "ul{margin:0;padding:0}li{padding:6px 14px;border-bottom:1px solid #2c3340;list-style:none}"
           "a{color:#8fb8ff;text-decoration:none}p{margin:8px 14px;color:#7d879a}"
           ".screen{margin:12px 14px;height:240px;background:#000;color:#f0c040;font-size:48px;"
           "display:flex;align-items:center;justify-content:center}</style></head><body>" +
           body + "</body></html>";
}

}  // namespace

// Wraps around after the last edition, so requests 0 and 3 get the same headlines.
std::vector<std::string> StatusNewsRoutes::editionTitles(int request) {
    return kStatusNewsEditions[static_cast<std::size_t>(request) % kStatusNewsEditions.size()];
}

std::string StatusNewsRoutes::editionFragment(int request, const std::string& base) {
    std::string utf8;
    int n = 0;
    for (const std::string& title : editionTitles(request)) {
        ++n;
        // Writes the number of the request, not of the edition; headlinePage reduces it the same
        // way. The "&amp;" is the escaped form of "&" inside an attribute, so a browser requests
        // "?from=scroll&n=1".
        const std::string url = base + "/news/" + std::to_string(request) + "/" + std::to_string(n) +
                                ".html?from=scroll&amp;n=" + std::to_string(n);
        // Both quotation styles occur in the feed.
        utf8 += n % 2 ? "<a href='" + url + "'>" + title + "</a>\r\n" : "<a href=\"" + url + "\">" + title + "</a>\r\n";
    }
    // The markup is put together in UTF-8 and converted once at the end, to suit the gb2312 type
    // the scroll route declares.
    return plat::text::toGbk(plat::text::fromUtf8(utf8));
}

// An empty optional brings the changing editions back, while an empty string is itself a fragment
// and gives an empty page.
void StatusNewsRoutes::setFragment(std::optional<std::string> gbk) {
    std::lock_guard<std::mutex> guard(lock_);
    fragment_ = std::move(gbk);
}

void StatusNewsRoutes::release() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Set under the lock, so a stalled handler can't miss it between testing the flag and
        // starting to wait. Nothing here sets it back: after the first release, later stall
        // requests return at once.
        release_ = true;
    }
    released_.notify_all();
}

bool StatusNewsRoutes::stallRequested() const {
    std::lock_guard<std::mutex> guard(lock_);
    return stallRequested_;
}

// Counts scroll requests answered with a fixed fragment as well, so the edition moves on even
// while one is set.
int StatusNewsRoutes::scrollRequests() const {
    std::lock_guard<std::mutex> guard(lock_);
    return scrollRequests_;
}

void StatusNewsRoutes::addRoutes(HttpServer& server) {
    // The handler uses this object directly, not a copy, so the object must exist for as long as
    // the server may call it.
    server.route("GET", kScroll, [this, &server](const HttpRequest&) {
        std::string body;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // Choosing the edition and raising the counter happen under one lock, so no two
            // requests get the same number. The first request gets number 0.
            body = fragment_ ? *fragment_ : editionFragment(scrollRequests_, server.baseUrl());
            ++scrollRequests_;
        }
        return statusNewsPage(std::move(body), "text/html; charset=gb2312");
    });
    server.route("GET", kStall, [this](const HttpRequest&) {
        std::unique_lock<std::mutex> guard(lock_);
        // Set before the wait, so a test can poll stallRequested() to learn that the request has
        // arrived, and only then call release().
        stallRequested_ = true;
        // Waiting gives up the lock, which lets release() and stallRequested() in. The condition
        // guards against spurious wakeups, and the 30 seconds keep a forgotten release() from
        // blocking the handler for good. Either way the reply is an empty page.
        released_.wait_for(guard, std::chrono::seconds(30), [this] { return release_; });
        return statusNewsPage("", "text/html; charset=gb2312");
    });
    server.route("GET", "/news/*", [](const HttpRequest& r) { return statusNewsPage(headlinePage(r.path), "text/html; charset=utf-8"); });
    server.route("GET", kVideo, [](const HttpRequest&) {
        std::string items;
        // Page numbers start at 1 while the array starts at 0; the page route below adds the same
        // 1, and the two must agree.
        for (std::size_t n = 0; n < std::size(kStatusNewsVideos); ++n)
            items += "<li><a href='" + std::string(kVideoPages) + std::to_string(n + 1) + ".html'>" +
                     kStatusNewsVideos[n] + "</a></li>";
        return statusNewsPage(videoPage("Qirvo视频", "<h1>财经视频</h1><ul>" + items + "</ul>"), "text/html; charset=utf-8");
    });
    server.route("GET", std::string(kVideoPages) + "*", [](const HttpRequest& r) {
        // Compares the path with the addresses the list produces, so "01.html" or a number past
        // the end gets the 404.
        for (std::size_t n = 0; n < std::size(kStatusNewsVideos); ++n)
            if (r.path == std::string(kVideoPages) + std::to_string(n + 1) + ".html")
                return statusNewsPage(
                    videoPage(kStatusNewsVideos[n],
                              std::string("<h1>") + kStatusNewsVideos[n] +
                                  "</h1><div class='screen'>&#9654;</div><p>财经视频 · 本地演示行情</p>"
                                  "<p><a href='" + kVideo + "'>返回视频列表</a></p>"),
                    "text/html; charset=utf-8");
        return HttpResponse{404, {{"Content-Type", "text/plain"}}, "no such video"};
    });
    server.route("GET", kApps, [](const HttpRequest&) {
        // The name and page are placed inside a quoted script string within a double-quoted
        // attribute, so entries of kStatusNewsApps must contain no quotation marks. Returning
        // false from onclick stops the browser from also following the link.
        std::string list;
        // In the tool box's browser window a link asks for the page in the
        // tool-box tab; in the tab's own pane (应用中心), which has no such
        // object, it simply opens there.
        for (const auto& app : kStatusNewsApps)
            list += std::string("<li><a href='/client/app/") + app[1] +
                    ".html' onclick=\"if (!window.qvclient) return true; qvclient.uiapp.changetoolboxcontext('" +
                    app[0] + "', location.origin + '/client/app/" + app[1] + ".html'); return false;\">" + app[0] +
                    "</a><p>" + app[2] + "</p></li>";
        return statusNewsPage(
            "<!DOCTYPE html><html><head><meta charset='utf-8'><title>我的应用</title>"
            "<style>body{margin:0;background:#161a21;color:#d6dae4;font:13px sans-serif;border-left:1px solid #2f3847;min-height:100vh;box-sizing:border-box}"
            "h1{font-size:14px;margin:0;padding:9px 12px;background:#1f2632;color:#f0c040;border-bottom:1px solid #2f3847}"
            "ul{margin:0;padding:6px 0}li{list-style:none;padding:8px 14px;border-bottom:1px solid #252c38}"
            "a{color:#8fb8ff;text-decoration:none;font-size:14px}p{margin:3px 0 0;color:#7d879a;font-size:12px}</style></head><body><h1>我的应用</h1><ul>" +
                list + "</ul></body></html>",
            "text/html; charset=utf-8");
    });
    // Asks for the tool-box tab as soon as it loads, without a click. It needs the qvclient
    // object, which the window must provide.
    server.route("GET", kAppsOpening, [](const HttpRequest&) {
        return statusNewsPage(
            "<!DOCTYPE html><html><head><meta charset='utf-8'><title>打开应用</title><script>"
            "window.onload = function () { qvclient.uiapp.changetoolboxcontext('龙虎榜', location.origin + "
            "'/client/app/toplist.html'); };</script></head><body></body></html>",
            "text/html; charset=utf-8");
    });
    server.route("GET", "/client/app/*", [](const HttpRequest& r) {
        // The path is the requester's text: escaped, it stays text in the page.
        std::string title = "应用", about = xmlEscaped(r.path);
        // A known application replaces both the title and the escaped path with table text, which
        // is inserted as it stands. An unknown one still gets a page, showing the default title
        // and its own path.
        for (const auto& app : kStatusNewsApps)
            if (r.path == std::string("/client/app/") + app[1] + ".html") title = app[0], about = app[2];
        return statusNewsPage(videoPage(title, "<h1>" + title + "</h1><p>" + about +
                                                   "</p><p>本页为演示环境中的应用页面。</p><p><a href='" + kApps +
                                                   "'>返回我的应用</a></p>"),
                              "text/html; charset=utf-8");
    });
}

}  // namespace testkit
