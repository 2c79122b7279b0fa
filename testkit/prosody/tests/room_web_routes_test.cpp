// The expert web server's stock-sharing page: it lists the signed-in
// user's own 自选股 as the host's owner gives them, and its 分享给好友
// posts them back, which keeps the share and tells the user.

#include "room_web_routes.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "http_server.h"
#include "testkit/support/http_fetch.h"

namespace {

using testkit::RoomWebRoutes;

using SharePage = testkit::HttpFetched;

SharePage shareRequest(const std::string& url, const std::string* form = nullptr) {
    return testkit::httpFetch(url, form);
}

class RoomWebRoutesTest : public ::testing::Test {
protected:
    void SetUp() override {
        routes_.setStocks([this](const testkit::HttpRequest&) { return list_; });
        routes_.addRoutes(server_);
        ASSERT_TRUE(server_.start());
        page_ = server_.baseUrl() + RoomWebRoutes::kStockShare;
    }

    testkit::RoomStockList list_{
        "demo", {{"600105", "光丰食品", 19.21, 1.5, 2}, {"000158", "天祥机械", 7.4, -0.82, 2}}};
    testkit::HttpServer server_;
    RoomWebRoutes routes_;
    std::string page_;
};

TEST_F(RoomWebRoutesTest, ThePageListsTheUsersOwnStocksAndSharesThem) {
    const SharePage listed = shareRequest(page_);
    ASSERT_EQ(listed.status, 200);
    EXPECT_NE(listed.body.find("<title>自选股分享</title>"), std::string::npos);
    for (const char* text : {"600105", "光丰食品", "19.21", "+1.50%", "000158", "天祥机械", "7.40", "-0.82%"})
        EXPECT_NE(listed.body.find(text), std::string::npos) << text;
    EXPECT_NE(listed.body.find("name='codes' value='600105,000158'"), std::string::npos) << listed.body;
    EXPECT_NE(listed.body.find(">分享给好友</button>"), std::string::npos);
    EXPECT_TRUE(routes_.shares().empty());

    // The button's post, as the browser sends the form.
    const std::string form = "codes=600105%2C000158";
    const SharePage shared = shareRequest(page_, &form);
    ASSERT_EQ(shared.status, 200);
    EXPECT_NE(shared.body.find(std::string("<title>") + RoomWebRoutes::kSharedTitle + "</title>"),
              std::string::npos);
    EXPECT_NE(shared.body.find("天祥机械"), std::string::npos);
    const auto shares = routes_.shares();
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].user, "demo");
    EXPECT_EQ(shares[0].codes, (std::vector<std::string>{"600105", "000158"}));
}

// What is not shared: a list of no codes or of anything but codes, and
// anything while nobody is signed in (the page asks to sign in).
TEST_F(RoomWebRoutesTest, NothingIsSharedWithoutCodesOrWithoutAUser) {
    for (const std::string form : {"codes=", "codes=600105%3Balert(1)", "other=600105"}) {
        SCOPED_TRACE(form);
        EXPECT_EQ(shareRequest(page_, &form).status, 200);
    }
    list_.user.clear();
    const SharePage anonymous = shareRequest(page_);
    EXPECT_NE(anonymous.body.find("请先登录"), std::string::npos);
    EXPECT_EQ(anonymous.body.find("分享给好友</button>"), std::string::npos);
    const std::string form = "codes=600105";
    shareRequest(page_, &form);
    EXPECT_TRUE(routes_.shares().empty());
}

}  // namespace
