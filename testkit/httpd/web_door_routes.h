#pragma once
// The web pages the terminal opens in its web panes, for tests and the
// demo, each a finished page in the terminal's dark colours:
//   - kNews "/web/cjyw.html": 财经要闻, the day's headlines linking to the
//     news host's "/news/0/<n>.html" (the tool box's 新闻, the IM client's
//     新闻, the 资讯 tab's 财经要闻);
//   - kNotices "/web/gsgg.html": 公司公告 (the 资讯 tab), each row linking to
//     its notice, kNoticePages "/web/gsgg/<row>.html";
//   - kHelp "/help/": 帮助 (the window button "?" and the tray);
//   - kFeedback "/topic.aspx": 意见反馈 with a form that posts back to it;
//   - kBlog "/weibo/": the microblog service under its own prefix:
//     "home.html" the front page, "<user id>" a user's page;
//   - kStockNews "/stock/" and kFuturesNews "/futures/": the command bar's
//     个股资讯 and 期指资讯.
// The command bar's 市场资讯 is the browser routes' 今日行情 page.
//
// Threads: handlers only read constant data.

#include "http_server.h"

namespace testkit {

class WebDoorRoutes {
public:
    static constexpr const char* kNews = "/web/cjyw.html";
    static constexpr const char* kNotices = "/web/gsgg.html";
    static constexpr const char* kNoticePages = "/web/gsgg/";
    static constexpr const char* kHelp = "/help/";
    static constexpr const char* kFeedback = "/topic.aspx";
    static constexpr const char* kBlog = "/weibo";
    static constexpr const char* kStockNews = "/stock/";
    static constexpr const char* kFuturesNews = "/futures/";

    // Each page's title, as its <title> and heading say.
    static constexpr const char* kNewsTitle = "财经要闻";
    static constexpr const char* kNoticesTitle = "公司公告";
    static constexpr const char* kHelpTitle = "帮助中心";
    static constexpr const char* kFeedbackTitle = "意见反馈";
    static constexpr const char* kBlogTitle = "微博";
    static constexpr const char* kStockNewsTitle = "个股资讯";
    static constexpr const char* kFuturesNewsTitle = "期指资讯";

    static void addRoutes(HttpServer& server);
};

}  // namespace testkit
