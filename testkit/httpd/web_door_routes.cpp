/*
 * Serves the terminal's web pages from constant tables and strings. Each handler builds an inner
 * fragment, and doorPage wraps it in the shared head, style and heading; a path that names no
 * notice or blog page gets a plain-text 404 instead. List pages and item pages agree through
 * one-based row numbers: the list writes the number into the link and the item handler turns it
 * back into a table index. No handler changes any state, so requests may come in any order.
 */
#include "web_door_routes.h"

#include <cctype>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "status_news_routes.h"

namespace testkit {

namespace {

// Title and body go into the markup as they are, so callers must pass text that is already valid
// HTML. The title appears twice, in the title element and in the heading.
HttpResponse doorPage(const std::string& title, const std::string& body) {
    HttpResponse r;
    r.headers["Content-Type"] = "text/html; charset=utf-8";
    r.body = "<!DOCTYPE html><html><head><meta charset='utf-8'><title>" + title +
             "</title><style>"
             "body{margin:0;background:#15181d;color:#d6dae4;font:14px/1.7 sans-serif}"
             "h1{font-size:18px;margin:0;padding:12px 20px;background:#1f2530;color:#f0c040;border-bottom:1px solid #2c3340}"
             "h2{font-size:15px;color:#f0c040;margin:16px 20px 4px}"
             "ul{margin:0;padding:6px 0}li{list-style:none;padding:8px 20px;border-bottom:1px solid #252c38}"
             "a{color:#8fb8ff;text-decoration:none}span.t{float:right;color:#7d879a;font-size:12px}"
             "table{border-collapse:collapse;margin:8px 20px;width:calc(100% - 40px)}"
             "td,th{padding:6px 10px;border-bottom:1px solid #2c3340;text-align:left}th{color:#8f98ad;font-weight:normal}"
             "p{margin:8px 20px}textarea{display:block;margin:8px 20px;width:60%;height:120px;background:#0f1115;"
             "color:#d6dae4;border:1px solid #3a4156}button{margin:4px 20px;background:#2a3042;color:#d6dae4;"
             "border:1px solid #3a4156;padding:5px 14px}</style></head><body><h1>" +
             title + "</h1>" + body + "</body></html>";
    return r;
}

// The day's headlines, the newest first: the times run back from the
// close in steps of a quarter of an hour and some.
std::string doorHeadlines(const std::vector<std::string>& titles, const std::string& linkPrefix) {
    // Titles are taken in the order given and numbered from 1, so the first title links to
    // "<prefix>1.html" and carries the latest time.
    std::string list = "<ul>";
    int n = 0;
    for (const std::string& title : titles) {
        ++n;
        // Minutes since midnight: the first headline gets 14 * 60 + 55 = 895, 14:55, and the
        // second 878, 14:38. The value stays above zero up to the 53rd title (895 - 52 * 17 = 11,
        // 00:11); a 54th would go negative.
        const int minute = 14 * 60 + 55 - (n - 1) * 17;
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d", minute / 60, minute % 60);
        list += "<li><a href='" + linkPrefix + std::to_string(n) + ".html'>" + title + "</a><span class='t'>" + std::string(time) +
                "</span></li>";
    }
    return list + "</ul>";
}

// The notices of the 公司公告 page: code, short name, title. Each row leads
// to the notice's own page, "/web/gsgg/<row>.html".
constexpr const char* kDoorNotices[][3] = {
    {"600105", "光丰食品", "关于2026年第三季度报告的公告"}, {"600112", "泰丰电子", "关于中标智能电网项目的公告"},
    {"000158", "天祥机械", "关于回购公司股份的进展公告"},   {"600131", "嘉丰医药", "关于创新药获得上市批准的公告"},
    {"000173", "长丰汽车", "十一月产销数据快报"},           {"600147", "恒丰电力", "关于签订重大合同的公告"},
    {"000126", "通祥电力", "年度权益分派实施公告"},         {"600189", "明丰地产", "关于销售回款情况的公告"}};
// Shown both in the list and on each notice's page, so the two agree on the date.
constexpr const char* kDoorNoticeDate = "2026-12-11";

HttpResponse doorNotices() {
    std::string table = "<table><tr><th>代码</th><th>简称</th><th>公告标题</th><th>日期</th></tr>";
    int n = 0;
    // The link number is the row's position counted from 1, so reordering the table moves the
    // notices to other addresses. doorNotice must count the same way.
    for (const auto& row : kDoorNotices)
        table += std::string("<tr><td>") + row[0] + "</td><td>" + row[1] + "</td><td><a href='" +
                 WebDoorRoutes::kNoticePages + std::to_string(++n) + ".html'>" + row[2] + "</a></td><td>" +
                 kDoorNoticeDate + "</td></tr>";
    return doorPage(WebDoorRoutes::kNoticesTitle, table + "</table>");
}

// One notice, "/web/gsgg/<row>.html"; another name under the folder is not
// a notice.
HttpResponse doorNotice(const HttpRequest& r) {
    const std::string prefix = WebDoorRoutes::kNoticePages;
    int n = 0;
    // The whole path is compared with each address the list can link to, so nothing is parsed:
    // "/web/gsgg/3.html" gives 3, while "03.html" or "9.html" matches no row and leaves n at 0.
    for (int i = 1; i <= static_cast<int>(std::size(kDoorNotices)); ++i)
        if (r.path == prefix + std::to_string(i) + ".html") n = i;
    if (n == 0) return {404, {{"Content-Type", "text/plain"}}, "no such notice"};
    // Back from the one-based number to the table index: "/web/gsgg/1.html" reads row 0.
    const auto& row = kDoorNotices[n - 1];
    return doorPage(std::string(row[1]) + "：" + row[2],
                    std::string("<p>证券代码：") + row[0] + "　证券简称：" + row[1] + "　公告日期：" + kDoorNoticeDate +
                        "</p><p>本公司董事会及全体董事保证本公告内容不存在任何虚假记载、误导性陈述或者重大遗漏。</p>"
                        "<p>本公告为演示环境中的公告正文，仅用于展示终端的资讯页面，不构成任何投资建议。</p>"
                        "<p><a href='" + WebDoorRoutes::kNotices + "'>返回公司公告</a></p>");
}

// The keys of the main window, as the terminal acts on them: the frame
// hands F1 to F7 and F9 to F11 to the main tab, F12 to the broker channel,
// Alt+Z hides or shows the window; F8 is not one of them.
HttpResponse doorHelp() {
    // One row may name two keys, with " / " between them and the two actions in the same order
    // when they differ: F3 opens 上证指数 and F4 深证成指. The spaces matter to a reader that looks up a
    // single key in the cell.
    static const char* const keys[][2] = {
        {"F1 / F10", "个股资料"},           {"F2", "板块"},
        {"F3 / F4", "上证指数 / 深证成指"}, {"F5", "K线图与分时图切换"},
        {"F6", "自选股"},                   {"F7", "云指标"},
        {"F9", "沪深A股行情"},              {"F11", "打开或收起我的应用"},
        {"F12", "券商交易委托"},            {"Alt+Z", "隐藏或显示主窗口"},
        {"数字或拼音", "键盘精灵"}};
    std::string table = "<h2>快捷键</h2><table><tr><th>按键</th><th>功能</th></tr>";
    for (const auto& key : keys) table += std::string("<tr><td>") + key[0] + "</td><td>" + key[1] + "</td></tr>";
    return doorPage(WebDoorRoutes::kHelpTitle,
                table + "</table><h2>常见问题</h2><p>行情不刷新时，请检查网络连接后在“系统”菜单中重新连接行情服务器。</p>"
                        "<p>页面布局可在页面菜单中保存，下次打开时自动恢复。</p>");
}

// Its route takes every method, so one function serves both the form and its answer: a POST gets
// the thanks, anything else the form. The posted text is neither read nor kept.
HttpResponse doorFeedback(const HttpRequest& r) {
    if (r.method == "POST")
        return doorPage(WebDoorRoutes::kFeedbackTitle, "<p>感谢您的反馈，我们会尽快处理。</p>");
    return doorPage(WebDoorRoutes::kFeedbackTitle,
                "<p>请写下您在使用中遇到的问题或建议：</p><form method='post' action='/topic.aspx'>"
                "<textarea name='text'></textarea><button type='submit'>提交</button></form>");
}

// "/weibo/home.html" is the front page, "/weibo/<user id>" a user's page.
HttpResponse doorBlog(const HttpRequest& r) {
    static const char* const posts[] = {"今天大盘量能温和放大，科技主线继续活跃。", "关注新能源板块的回调机会。",
                                        "期指升水收窄，短线情绪趋于谨慎。"};
    // kBlog has no trailing slash, so the rest keeps its own: "/weibo/home.html" leaves
    // "/home.html" and "/weibo/123" leaves "/123".
    const std::string rest = r.path.substr(std::string(WebDoorRoutes::kBlog).size());
    std::string who = "微博首页";
    if (rest != "/home.html") {
        const std::string id = rest.size() > 1 ? rest.substr(1) : std::string();
        // An id is 1 to 20 decimal digits; a bare "/weibo/" leaves it empty and gets the 404. As
        // only digits pass, the id can go into the page without escaping.
        bool digits = !id.empty() && id.size() <= 20;
        // The cast is needed because isdigit is undefined for negative char values, which bytes
        // above 127 can be.
        for (char c : id) digits = digits && std::isdigit(static_cast<unsigned char>(c));
        if (!digits) return {404, {{"Content-Type", "text/plain"}}, "no such page"};
        who = "用户 " + id + " 的微博";
    }
    std::string list = "<h2>" + who + "</h2><ul>";
    for (const char* post : posts) list += std::string("<li>") + post + "</li>";
    return doorPage(WebDoorRoutes::kBlogTitle, list + "</ul>");
}

}  // namespace

// The three headline pages differ in the edition number, which must be the same in editionTitles
// and in the "/news/<edition>/" link prefix. Their handlers hold the server by reference and ask
// for its base URL on each request, so routes can be added before the server starts.
void WebDoorRoutes::addRoutes(HttpServer& server) {
    server.route("GET", kNews, [&server](const HttpRequest&) {
        return doorPage(kNewsTitle, doorHeadlines(StatusNewsRoutes::editionTitles(0), server.baseUrl() + "/news/0/"));
    });
    server.route("GET", kNotices, [](const HttpRequest&) { return doorNotices(); });
    server.route("GET", std::string(kNoticePages) + "*", [](const HttpRequest& r) { return doorNotice(r); });
    server.route("GET", kHelp, [](const HttpRequest&) { return doorHelp(); });
    server.route("*", kFeedback, [](const HttpRequest& r) { return doorFeedback(r); });
    server.route("GET", std::string(kBlog) + "/*", [](const HttpRequest& r) { return doorBlog(r); });
    server.route("GET", kStockNews, [&server](const HttpRequest&) {
        return doorPage(kStockNewsTitle, doorHeadlines(StatusNewsRoutes::editionTitles(1), server.baseUrl() + "/news/1/"));
    });
    server.route("GET", kFuturesNews, [&server](const HttpRequest&) {
        return doorPage(kFuturesNewsTitle, doorHeadlines(StatusNewsRoutes::editionTitles(2), server.baseUrl() + "/news/2/"));
    });
}

}  // namespace testkit
