// The demo's stock-sharing page (the IM client's 自选股分享) lists the
// signed-in user's own 自选股 as the terminal keeps them in the seeded
// installation, with the demo market's names and prices.

#include "testkit/demo/demo_stock_share.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testkit/demo/demo_install.h"
#include "testkit/demo/demo_world.h"
#include "testkit/support/test_environment.h"
#include "testkit/world/world.h"

namespace {

namespace fs = std::filesystem;
using namespace testkit::demo;

// Each test gets a freshly built small world and an installation seeded from that same world, so
// the ids stored on disk can be looked up in world_ and priced at now_.
class DemoStockShareTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // A fatal failure here makes gtest skip the test body, while TearDown still runs and
        // removes what was written.
        ASSERT_TRUE(seedInstallation(world_, folder_, error)) << error;
    }
    void TearDown() override {
        // The error_code overload reports a failed removal through ec instead of throwing out of
        // the teardown.
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    static testkit::HttpRequest withCookie(const std::string& cookie) {
        testkit::HttpRequest request;
        request.method = "GET";
        request.path = testkit::RoomWebRoutes::kStockShare;
        // An empty string sends no cookie header at all, which is a different request from one
        // with an empty header.
        if (!cookie.empty()) request.headers["cookie"] = cookie;
        return request;
    }

    testkit::world::World world_{testkit::world::WorldConfig::small()};
    fs::path folder_ = testkit::testFolders().temp / "demo-stock-share";
    // Must stay declared after world_, whose trading days it reads while the members are
    // initialised; 10 * 60 is minute 600, 10:00 on the last day.
    std::uint64_t now_ = testkit::world::makeTime(world_.tradingDays().back(), 10 * 60);
};

TEST_F(DemoStockShareTest, ThePageListsTheSignedInUsersOwnStocksAtTheMarketsPrices) {
    const std::vector<std::uint32_t> own = customStockIds(folder_, kDemoUser.name);
    ASSERT_GE(own.size(), 6u) << "the seed gives the demo user six shares";
    // No cookie falls back to the demo user; the other two carry his token under either cookie
    // name, once before and once after an unrelated cookie.
    for (const std::string& cookie :
         {std::string(), "QirvoSession=" + std::string(kDemoUser.token) + "; other=1",
          "a=1; LoginStateCookie=" + std::string(kDemoUser.token)}) {
        SCOPED_TRACE(cookie);
        const testkit::RoomStockList list = demoStockShare(folder_, world_, now_, withCookie(cookie));
        EXPECT_EQ(list.user, kDemoUser.name);
        // Fatal, because the loop indexes list.stocks by own's positions; it thereby checks the
        // order too.
        ASSERT_EQ(list.stocks.size(), own.size());
        for (std::size_t i = 0; i < own.size(); ++i) {
            const testkit::world::Commodity* c = world_.commodity(own[i]);
            ASSERT_NE(c, nullptr);
            const testkit::world::Quote q = world_.quoteAt(own[i], now_);
            EXPECT_EQ(list.stocks[i].code, c->code);
            EXPECT_EQ(list.stocks[i].nameUtf8, c->name);
            // Quotes hold scaled prices: a last of 1234 at scale 100 is 12.34 on the page.
            EXPECT_DOUBLE_EQ(list.stocks[i].last, q.last / static_cast<double>(c->scale));
        }
    }
    // The partner has no 自选股 of his own; a token of nobody is nobody.
    const testkit::RoomStockList partner =
        demoStockShare(folder_, world_, now_, withCookie("QirvoSession=" + std::string(kDemoPartner.token)));
    EXPECT_EQ(partner.user, kDemoPartner.name);
    EXPECT_TRUE(partner.stocks.empty());
    EXPECT_EQ(demoStockShare(folder_, world_, now_,
                             withCookie("LoginStateCookie=" + std::string(kDemoPartner.token)))
                  .user,
              kDemoPartner.name);
    // Unlike a missing cookie, an unknown token does not fall back to the demo user.
    EXPECT_TRUE(demoStockShare(folder_, world_, now_, withCookie("QirvoSession=NOBODY")).user.empty());
}

}  // namespace
