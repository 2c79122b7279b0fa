// The user's cloud stock pools on the real data host, their lists and pool
// script served by the test indicator web service: a pool opened by its id
// (as the cloud category's first page opens one) names itself and lists its
// members by change.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datahelpers/titlevalue.h"
#include "host_process.h"
#include "pipe_commands.h"
#include "reply_decoders.h"
#include "request_encoders.h"
#include "testkit/httpd/http_server.h"
#include "testkit/indexsvc/index_service.h"
#include "text/text.h"

namespace feedhost {
namespace {

constexpr std::uint32_t kFirstYxgPool = 0xFFFE0001u;  // the first stock-picking indicator's pool
constexpr std::uint32_t kFirstYjyPool = 0xFFFE1001u;  // the first cloud indicator's pool

std::string nameOf(const stBlock& block) { return plat::text::utf16ToUtf8(block.name); }

class CloudPoolsOnTheHost : public FeedhostProcess {
protected:
    void SetUp() override {
        FeedhostProcess::SetUp();
        index_.install(web_);
        ASSERT_TRUE(web_.start());
    }
    void TearDown() override {
        FeedhostProcess::TearDown();
        web_.stop();
    }

    // A seeded install whose user has a stock-picking indicator "trend"
    // (class 2) and a cloud indicator "macd" (class 1), four A shares in
    // each one's pool, beside the market server.
    void start() {
        testkit::seed::SeedOptions options;
        options.serviceBaseUrl = web_.baseUrl();
        options.user = kUser;
        ASSERT_NO_FATAL_FAILURE(installWithMarket(world_, sim_, options));
        for (const auto& c : world_.commodities()) {
            if (c.kind != testkit::world::Kind::AShare) continue;
            if (trend_.size() < 4) trend_.push_back(c.id);
            else if (macd_.size() < 4) macd_.push_back(c.id);
        }
        ASSERT_EQ(macd_.size(), 4u);
        index_.setIndexDocument(kUser, testkit::indexsvc::indexListDocument(
                                           {{"1", {{"7", "trend", "", "2", ""}, {"8", "macd", "", "1", ""}}}}));
        std::string script = "delete from stockid_tab where ss_stockname in ('trend(云)','macd(云)');";
        for (const auto& [name, ids] : {std::pair{"trend", &trend_}, std::pair{"macd", &macd_}})
            for (const std::uint32_t id : *ids)
                script += "insert into stockid_tab values(" + std::to_string(id) + ",'" + name + "(云)');";
        index_.setSqlScript(kUser, plat::text::utf8ToGbk(script));

        ASSERT_NO_FATAL_FAILURE(startFirst());
        ASSERT_EQ(pipelink_connect(kPipeName, 3000, ignoreIncoming, nullptr), 1);
        stUserInfo info;
        std::snprintf(info.username, sizeof info.username, "%s", kUser);
        const auto user = feedport::request::SetUserInfo(info, false);
        ASSERT_GT(pipelink_send(user.data(), static_cast<int>(user.size())), 0);
    }

    std::vector<std::uint32_t> members(std::uint32_t pool) {
        auto ids = *feedport::decodeIdList(ask(feedport::request::FetchBlockCommodity({pool})));
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    std::vector<std::uint32_t> byChange(std::uint32_t pool, bool passive) {
        return feedport::decodeListPage(ask(feedport::request::FetchTitleSortData(columns_, pool, TITLE_CHANGE_RATE,
                                                                                  0, 0, 0, 20, passive)),
                                        feedport::kFetchTitleSortData)
            ->ids;
    }
    double change(std::uint32_t id) {
        return GetQuoteTitleValue(*feedport::decodeQuoteExt(ask(feedport::request::FetchQuoteData(id))),
                                  TITLE_CHANGE_RATE);
    }

    static constexpr const char* kUser = "trader";
    const testkit::world::World world_{testkit::world::WorldConfig::small()};
    testkit::marketsim::MarketSim sim_{world_};
    testkit::HttpServer web_;
    testkit::indexsvc::IndexService index_;
    std::vector<std::uint32_t> trend_, macd_;
    const std::vector<stTitleDesc> columns_{stTitleDesc{TITLE_LAST, 0}};
};

TEST_F(CloudPoolsOnTheHost, APoolOpenedByItsIdListsItsMembersByChange) {
    ASSERT_NO_FATAL_FAILURE(start());
    // The lists and the pools are fetched, and the pools listed once, as
    // the terminal's main tab lists them for its drop-down when it hears of
    // the update: a pool's id names a place in that listing.
    ask(feedport::request::Empty(feedport::kUpdateUserIndex));
    ask(feedport::request::Empty(feedport::kUpdateCloudSelectStock));
    ask(feedport::request::FetchSubBlock(L"YJY"));
    ask(feedport::request::FetchSubBlock(L"YXG"));
    const struct {
        std::uint32_t pool;
        const char* name;
        const std::vector<std::uint32_t>& members;
    } cases[] = {{kFirstYjyPool, "macd", macd_}, {kFirstYxgPool, "trend", trend_}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint32_t> expected = c.members;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(nameOf(*feedport::decodeBlock(ask(feedport::request::FetchBlockData(c.pool)))), c.name);
        EXPECT_EQ(members(c.pool), expected);

        // Opened as a list does: the first page asks for the members'
        // quotes, later ones list what has come.
        std::vector<std::uint32_t> rows;
        auto last = std::chrono::steady_clock::now() - 1s;
        ASSERT_TRUE(waitFor(
            [&] {
                if (std::chrono::steady_clock::now() - last >= 500ms) {
                    byChange(c.pool, false);
                    last = std::chrono::steady_clock::now();
                }
                rows = byChange(c.pool, true);
                return rows.size() == expected.size();
            },
            60s))
            << rows.size() << " of " << expected.size() << " members listed by change";
        std::vector<std::uint32_t> listed = rows;
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, expected);
        for (std::size_t i = 1; i < rows.size(); ++i)
            EXPECT_GE(change(rows[i - 1]), change(rows[i])) << "rows " << i - 1 << " and " << i;
    }
}

}  // namespace
}  // namespace feedhost
