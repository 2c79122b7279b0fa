// The driver pair against the simulated servers: a host's requests come back
// as decoded records on the six data signals.
#include <cstring>
#include <mutex>

#include <gtest/gtest.h>

#include "../../tests/driver_fixture.h"
#include "feedhost.h"
#include "request_handler.h"
#include "testkit/support/wait_for.h"

using testkit::driversim::DriverSim;

namespace {

// Everything not set here stays zero, mode, generation and sequence included, so a request built
// this way has no earlier position to resume from. The market is copied without a terminator, at
// most two bytes.
REQ_PARM parm(int type, const char* market, const char* code) {
    REQ_PARM p{};
    p.type = type;
    std::memcpy(p.market, market, std::min<std::size_t>(2, std::strlen(market)));
    std::strncpy(p.code, code, 11);
    return p;
}

// Each signal handler stores copies under lock, and the tests look at them only through until or
// while holding the same lock.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        CFeedhost::Instance().Clear();
        // Connected before the driver starts and before any request, so that no batch is missed.
        connections = {
            QuoteDataRegister([this](const std::string& m, const std::string& c, std::shared_ptr<data::CReportData> q) {
                std::lock_guard<std::mutex> hold(lock);
                // Stores the quote itself, not the shared pointer, so later checks do not depend
                // on what happens to the sent object.
                quotes.push_back({m + c, *q});
            }),
            ReportDataRegister([this](const std::string&, std::shared_ptr<ReportMap> r) {
                std::lock_guard<std::mutex> hold(lock);
                reports.push_back(*r);
            }),
            RefDataRegister([this](const std::string&, std::shared_ptr<RefMap> r) {
                std::lock_guard<std::mutex> hold(lock);
                refs.push_back(*r);
            }),
            TickDataRegister([this](const std::string&, const std::string&, std::shared_ptr<TickVector> v,
                                    const DATA_INFO&, int flag) {
                std::lock_guard<std::mutex> hold(lock);
                tickBatches.push_back({flag, v->size()});
            }),
            TrendDataRegister([this](const std::string&, const std::string&, std::shared_ptr<HistoryVector> v,
                                     const DATA_INFO&) {
                std::lock_guard<std::mutex> hold(lock);
                trendSizes.push_back(v->size());
            }),
            HistoryDataRegister([this](const std::string&, const std::string&, int kind,
                                       std::shared_ptr<HistoryVector> v, const DATA_INFO&) {
                std::lock_guard<std::mutex> hold(lock);
                history.push_back({kind, *v});
            }),
        };
        driver.init();
        // The tests use both markets. A failed assertion here makes GoogleTest skip the test body,
        // which would otherwise run with a null handler.
        ASSERT_TRUE(driver.usable("SH"));
        ASSERT_TRUE(driver.usable("SQ"));
        handler = RequestHandler::GetInstance();
    }
    void TearDown() override {
        // The handlers capture this, so they must be cut off before the vectors and the mutex they
        // use are destroyed.
        for (auto& c : connections) c.disconnect();
        CFeedhost::Instance().Clear();
    }
    template <class F>
    bool until(F condition) {
        return testkit::waitFor([&] {
            // Taken anew for each poll and released between polls, so handlers can get in. The
            // mutex is not recursive: a condition must not lock it, nor may a caller hold it when
            // calling until.
            std::lock_guard<std::mutex> hold(lock);
            return condition();
        });
    }

    zerltest::DriverFixture driver{1};
    DriverSim& sim() { return *driver.sims[0]; }
    RequestHandler* handler = nullptr;
    std::vector<boost::signals2::connection> connections;
    std::mutex lock;
    std::vector<std::pair<std::string, data::CReportData>> quotes;
    std::vector<ReportMap> reports;
    std::vector<RefMap> refs;
    std::vector<std::pair<int, std::size_t>> tickBatches;
    std::vector<std::size_t> trendSizes;
    std::vector<std::pair<int, HistoryVector>> history;
};

}  // namespace

TEST_F(EndToEnd, ReportsWithReferenceDataAndXorDeltas) {
    const auto& market = sim().market();
    const auto& sh = *market.marketById(1);
    // One request with an empty code has to bring both a report and a reference batch.
    handler->OnRequestData(parm(1, "SH", ""), false);
    ASSERT_TRUE(until([&] { return !reports.empty() && !refs.empty(); }));
    {
        // This scope ends before the next until, which takes the same lock and would otherwise
        // hang.
        std::lock_guard<std::mutex> hold(lock);
        EXPECT_EQ(reports[0].size(), sh.securities.size());
        // The simulated market counts prices in hundredths, hence the division. The second
        // argument of lastPrice is the version: 1 for the first image, 2 after one push.
        EXPECT_FLOAT_EQ(reports[0].at("600036").price0, market.lastPrice(sh.securities[1], 1) / 100.0f);
        EXPECT_EQ(refs[0].size(), sh.securities.size());
        EXPECT_FLOAT_EQ(refs[0].at("600000").refPrice1, sh.securities[0].basePrice / 100.0f);
    }
    sim().pushMarketDelta(1, {"600000", "601318"});
    ASSERT_TRUE(until([&] { return reports.size() == 2; }));
    std::lock_guard<std::mutex> hold(lock);
    // A delta report holds just the two securities that were pushed, not the whole market.
    ASSERT_EQ(reports[1].size(), 2u);
    EXPECT_FLOAT_EQ(reports[1].at("601318").price0, market.lastPrice(sh.securities[2], 2) / 100.0f);
    // The best buy price is expected one hundredth below the last price.
    EXPECT_FLOAT_EQ(reports[1].at("600000").buyLevels[0].price, (market.lastPrice(sh.securities[0], 2) - 1) / 100.0f);
}

TEST_F(EndToEnd, SnapshotQuotesFollowTheirDeltas) {
    const auto& market = sim().market();
    const auto& au = *market.security(12, "au1310");
    handler->OnRequestData(parm(104, "SQ", "au1310"), false);
    // Waits for the image first, so the two pushes arrive as separate deltas on top of it.
    ASSERT_TRUE(until([&] { return quotes.size() == 1; }));
    sim().pushQuoteDelta(12, "au1310");
    sim().pushQuoteDelta(12, "au1310");
    ASSERT_TRUE(until([&] { return quotes.size() == 3; }));
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(quotes[2].first, "SQau1310");
    // The image is version 1 and the pushes are 2 and 3. Since each delta is XORed onto the result
    // of the one before, a lost or repeated one would spoil this price.
    EXPECT_FLOAT_EQ(quotes[2].second.price0, market.lastPrice(au, 3) / 100.0f);
    EXPECT_FLOAT_EQ(quotes[2].second.sellLevels[2].price, (market.lastPrice(au, 3) + 3) / 100.0f);
    EXPECT_FLOAT_EQ(quotes[2].second.price4, (au.basePrice - 3) / 100.0f);  // a futures service
}

TEST_F(EndToEnd, TicksTrendsAndHistory) {
    handler->OnRequestData(parm(4, "SH", "600000"), false);
    // Tick and trend requests share the tick node, so the first batch must be in before the second
    // request goes out; otherwise the order in tickBatches would not be fixed.
    ASSERT_TRUE(until([&] { return tickBatches.size() == 1; }));
    handler->OnRequestData(parm(105, "SH", "600000"), false);
    // The trend node answers plainly; the shared tick node answers the
    // counted request in segments and switches to the trend's flag.
    ASSERT_TRUE(until([&] { return trendSizes.size() == 1 && tickBatches.size() == 2; }));
    handler->OnRequestData(parm(12, "SH", "600000"), false);
    ASSERT_TRUE(until([&] { return history.size() == 1; }));
    std::lock_guard<std::mutex> hold(lock);
    // A plain tick request brings five ticks with flag 1. The trend request asks for 30, the count
    // ReqTrend uses for services outside 10 to 14, and they come with flag 0.
    EXPECT_EQ(tickBatches[0], std::make_pair(1, std::size_t(5)));
    EXPECT_EQ(tickBatches[1], std::make_pair(0, std::size_t(30)));
    EXPECT_EQ(trendSizes[0], 5u);
    EXPECT_EQ(history[0].first, 12);
    // The request's sequence is 0, far older than the 100-day window of type 12, so ReqHistory
    // keeps its count of 100.
    EXPECT_EQ(history[0].second.size(), 100u);
}

TEST_F(EndToEnd, WithdrawReachesTheServer) {
    // No earlier request is needed, because withdrawing only sends.
    handler->OnRequestData(parm(104, "SH", "600000"), true);
    // Two messages, one for the delta path and one for the full path. This 104 is the message type
    // sent by withdrawStep; the request type above merely has the same number.
    ASSERT_TRUE(testkit::waitFor([&] { return sim().receivedOfType(104).size() == 2; }));
}
