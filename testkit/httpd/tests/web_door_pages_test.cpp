// The host's pages a user reads in the terminal's web panes and dialogs:
// the headlines run from the newest, the help lists the keys the main
// window acts on, and every item of a list page (公司公告, 视频, the tool
// box's applications) opens a page of its own.

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "http_server.h"
#include "status_news_routes.h"
#include "testkit/support/http_fetch.h"
#include "web_door_routes.h"

namespace {

using namespace testkit;

using DoorPage = HttpFetched;

std::vector<std::string> allMatches(const std::string& text, const std::regex& pattern) {
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator();
         ++it)
        found.push_back((*it)[1].str());
    return found;
}

std::string titleOf(const std::string& body) {
    const auto titles = allMatches(body, std::regex("<title>([^<]*)</title>"));
    return titles.empty() ? std::string() : titles.front();
}

class WebDoorPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        WebDoorRoutes::addRoutes(server_);
        news_.addRoutes(server_);
        ASSERT_TRUE(server_.start());
    }

    DoorPage get(const std::string& path) { return httpFetch(server_.baseUrl() + path); }

    HttpServer server_;
    StatusNewsRoutes news_;
};

TEST_F(WebDoorPagesTest, HeadlinesRunFromTheNewest) {
    for (const char* path : {WebDoorRoutes::kNews, WebDoorRoutes::kStockNews, WebDoorRoutes::kFuturesNews}) {
        SCOPED_TRACE(path);
        const DoorPage page = get(path);
        ASSERT_EQ(page.status, 200);
        const auto times = allMatches(page.body, std::regex("<span class='t'>([0-9]{2}:[0-9]{2})</span>"));
        ASSERT_EQ(times.size(), StatusNewsRoutes::editionTitles(0).size());
        for (std::size_t i = 1; i < times.size(); ++i)
            EXPECT_GT(times[i - 1], times[i]) << "headline " << i << " is newer than the one above it";
    }
}

// The frame passes F1 to F7 and F9 to F11 to the main tab, F12 to the
// broker channel and toggles the window on Alt+Z; F8 it leaves alone.
TEST_F(WebDoorPagesTest, TheHelpListsTheKeysTheMainWindowActsOn) {
    const DoorPage page = get(WebDoorRoutes::kHelp);
    ASSERT_EQ(page.status, 200);
    std::vector<std::pair<std::string, std::string>> rows;
    const std::regex row("<tr><td>([^<]*)</td><td>([^<]*)</td></tr>");
    for (auto it = std::sregex_iterator(page.body.begin(), page.body.end(), row);
         it != std::sregex_iterator(); ++it)
        rows.emplace_back((*it)[1].str(), (*it)[2].str());
    const auto action = [&](const std::string& key) {
        for (const auto& [keys, what] : rows)
            if (keys == key || keys.rfind(key + " ", 0) == 0 || keys.find(" " + key) != std::string::npos)
                return what;
        return std::string();
    };
    const std::pair<const char*, const char*> expected[] = {{"F1", "个股资料"},
                                                            {"F2", "板块"},
                                                            {"F5", "K线图与分时图切换"},
                                                            {"F6", "自选股"},
                                                            {"F7", "云指标"},
                                                            {"F9", "沪深A股行情"},
                                                            {"F11", "打开或收起我的应用"},
                                                            {"F12", "券商交易委托"},
                                                            {"Alt+Z", "隐藏或显示主窗口"}};
    for (const auto& [key, what] : expected) EXPECT_EQ(action(key), what) << key;
    EXPECT_EQ(action("F8"), "") << "the main window does not act on F8";
}

// Each item of a list page leads to a page of its own on the host: a
// finished page with a title of its own.
TEST_F(WebDoorPagesTest, EveryItemOfAListPageOpensItsPage) {
    const struct List {
        const char* path;
        std::size_t items;
    } lists[] = {{WebDoorRoutes::kNotices, 8}, {StatusNewsRoutes::kVideo, 3}, {StatusNewsRoutes::kApps, 8}};
    for (const List& list : lists) {
        SCOPED_TRACE(list.path);
        const DoorPage page = get(list.path);
        ASSERT_EQ(page.status, 200);
        const std::string title = titleOf(page.body);
        const auto links = allMatches(page.body, std::regex("<(?:li|td)><a href='([^']*)'"));
        ASSERT_EQ(links.size(), list.items) << page.body;
        for (const std::string& link : links) {
            SCOPED_TRACE(link);
            ASSERT_EQ(link.front(), '/');
            const DoorPage item = get(link);
            EXPECT_EQ(item.status, 200);
            EXPECT_FALSE(titleOf(item.body).empty());
            EXPECT_NE(titleOf(item.body), title);
            EXPECT_GT(item.body.size(), 300u);
        }
    }
    EXPECT_EQ(get(std::string(WebDoorRoutes::kNoticePages) + "9.html").status, 404);
    EXPECT_EQ(get(std::string(StatusNewsRoutes::kVideoPages) + "0.html").status, 404);
}

// An application page names the path it was asked for as text: markup in
// the path (the pane opens the page with the client's script bridge) never
// becomes the page's own.
TEST_F(WebDoorPagesTest, AnApplicationPageShowsItsPathAsText) {
    const DoorPage page = get("/client/app/%3Cscript%3Ealert('x%22')%3C/script%3E%3Cimg%20src=x%3E.html");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.body.find("<script>alert"), std::string::npos) << page.body;
    EXPECT_EQ(page.body.find("<img"), std::string::npos) << page.body;
    EXPECT_NE(page.body.find("/client/app/&lt;script&gt;alert(&apos;x&quot;&apos;)&lt;/script&gt;&lt;img src=x&gt;.html"),
              std::string::npos)
        << page.body;
}

}  // namespace
