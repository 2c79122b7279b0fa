// The data API against the market-data test server, through the exports
// only: static lookups, fetches answered over the network, pushed updates
// of a subscription, and the signed-in user handed to the transport.

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include <gtest/gtest.h>

#include "api_fixture.h"
#include "feedgate/api/feedgate_api.h"
#include "feedgate/netio/network_io_mgr.h"
#include "wirelink.h"

namespace {

using dataapitest::sim;
using dataapitest::waitFor;
using dataapitest::world;

// Ids whose data-arrival calls a slot has seen.
class ArrivalLog {
public:
    // Notices arrive on the channel's thread and can still be running when
    // the test's connection goes: the slot keeps what it writes into alive.
    DataArrivalSlot slot() {
        return [state = state_](const std::vector<uint32_t>& ids, eDataType_T, eTimePeriod_T, int, uint64_t,
                                uint64_t, int, unsigned) {
            std::lock_guard lock(state->mutex);
            state->seen.insert(ids.begin(), ids.end());
        };
    }
    bool saw(uint32_t id) {
        std::lock_guard lock(state_->mutex);
        return state_->seen.count(id) > 0;
    }

private:
    struct State {
        std::mutex mutex;
        std::set<uint32_t> seen;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The frame types the server received, for failure messages.
std::string receivedTypes() {
    std::string text;
    for (const auto& frame : sim().received()) {
        char type[16];
        std::snprintf(type, sizeof type, " %04x", frame.type);
        text += type;
    }
    return text;
}

class AgainstMarketsim : public dataapitest::ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        // The channel connects on its first request; connect before the
        // first one, so that no request waits for its resend.
        NetworkIOMgr::Instance()._network_io.Open();
        ASSERT_TRUE(waitFor([] { return wirelink::status().signed_in; }));
    }
    static const testkit::world::Commodity& share(int nth, std::uint16_t market = 1) {
        int seen = 0;
        for (const auto& c : world().commodities())
            if (c.market == market && c.kind == testkit::world::Kind::AShare && seen++ == nth) return c;
        throw std::runtime_error("no share");
    }
};

TEST_F(AgainstMarketsim, CommodityQuoteAndKlineOfAWorldCommodity) {
    const auto& c = share(0);
    const auto commodity = FetchCommodityData(c.id);
    EXPECT_EQ(commodity->id, c.id);
    EXPECT_EQ(commodity->market, c.market);
    EXPECT_EQ(commodity->exchange, c.exchange);
    EXPECT_EQ(commodity->scale, c.scale);

    ArrivalLog quotes, bars;
    boost::signals2::scoped_connection q = AttendDataPullRegister(DATATYPE_QUOTE, quotes.slot());
    boost::signals2::scoped_connection h = AttendDataPullRegister(DATATYPE_HISTORY, bars.slot());

    const auto expected = world().quoteAt(c.id, sim().now());
    // A quote is asked for by a list fetch; the quote fetch answers from
    // what arrived.
    FetchTitleListData({stTitleDesc{TITLE_LAST, 0}}, {c.id}, false);
    ASSERT_TRUE(waitFor([&] { return quotes.saw(c.id); })) << receivedTypes();
    const auto quote = FetchQuoteData(c.id);
    EXPECT_EQ(quote->quote.cid, c.id);
    EXPECT_EQ(quote->quote.last, expected.last);
    EXPECT_EQ(quote->quote.last_close, expected.lastClose);

    const std::int64_t latest = 32535187200;  // 3001-01-01: the newest bars
    FetchKchartData(c.id, PERIOD_DAY, stDividedInfo_T{}, latest, -10, false, false);
    ASSERT_TRUE(waitFor([&] { return bars.saw(c.id); }));
    std::shared_ptr<stKchartFetchData> kline;
    ASSERT_TRUE(waitFor([&] {
        kline = FetchKchartData(c.id, PERIOD_DAY, stDividedInfo_T{}, latest, -10, false, false);
        return !kline->items.empty();
    }));
    for (std::size_t i = 1; i < kline->items.size(); ++i) EXPECT_LT(kline->items[i - 1].time, kline->items[i].time);
    // Closed days as the world has them; today's bar stands at the quote.
    ASSERT_GE(kline->items.size(), 2u);
    const auto& closed = kline->items[kline->items.size() - 2];
    const auto bar = world().dailyBar(c.id, static_cast<int>(closed.time / 1000000000ULL));
    ASSERT_TRUE(bar.has_value());
    EXPECT_EQ(closed.close, bar->close);
    EXPECT_EQ(closed.open, bar->open);
    EXPECT_EQ(kline->items.back().close, expected.last);
}

TEST_F(AgainstMarketsim, SubscriptionBringsPushedQuotes) {
    ArrivalLog pushed;
    boost::signals2::scoped_connection p = AttendDataPushRegister(DATATYPE_QUOTE, pushed.slot());
    // One share of each exchange: the first answers subscriptions on the
    // request channel, the second on the real-time push channel.
    for (std::uint16_t market : {1, 2}) {
        const auto& c = share(1, market);
        SCOPED_TRACE(market);
        EXPECT_FALSE(AttendDataCheckRef(c.id, DATATYPE_QUOTE, PERIOD_NONE));
        AttendDataAddRef(c.id, DATATYPE_QUOTE, PERIOD_NONE);
        EXPECT_TRUE(AttendDataCheckRef(c.id, DATATYPE_QUOTE, PERIOD_NONE));
        // The list fetch of a subscribed quote asks for its pushed form.
        FetchTitleListData({stTitleDesc{TITLE_LAST, 0}}, {c.id}, false);
        EXPECT_TRUE(waitFor([&] { return pushed.saw(c.id); })) << receivedTypes();
        EXPECT_EQ(FetchQuoteData(c.id)->quote.cid, c.id);
        AttendDataRelease(c.id, DATATYPE_QUOTE, PERIOD_NONE);
        EXPECT_FALSE(AttendDataCheckRef(c.id, DATATYPE_QUOTE, PERIOD_NONE));
    }
    // Id 0 is never attended.
    AttendDataAddRef(0, DATATYPE_QUOTE, PERIOD_NONE);
    EXPECT_FALSE(AttendDataCheckRef(0, DATATYPE_QUOTE, PERIOD_NONE));
}

// A board shows a market block's sorted page or its full sort: it attends
// the block, fetches once (not passive) and then only reads what arrives.
// After the first pulled answer the data service keeps the page fresh with
// the block's subscription, re-sent at its interval while the block is
// attended, not with another one-off request after every answer.
struct BoardCase {
    const char* name;
    eDataType_T kind;
    std::uint16_t wire_type;
    std::function<void(std::uint32_t block)> fetch;
};

class BoardRhythm : public AgainstMarketsim, public ::testing::WithParamInterface<BoardCase> {};

TEST_P(BoardRhythm, OneOffFetchThenTheSubscriptionAtItsInterval) {
    const BoardCase& c = GetParam();
    const testkit::world::Block* pick = nullptr;
    for (const auto& b : world().blocks())
        if (!pick || b.members.size() > pick->members.size()) pick = &b;
    ASSERT_NE(pick, nullptr);
    const std::uint32_t block = 0xFFFC0000u + pick->row;
    auto& io = NetworkIOMgr::Instance()._network_io;
    const auto subscriptions = [&] {
        const auto sizes = io.Sizes();
        return sizes.push + sizes.wait;
    };

    ArrivalLog pulled, pushed;
    boost::signals2::scoped_connection pull = AttendDataPullRegister(c.kind, pulled.slot());
    boost::signals2::scoped_connection push = AttendDataPushRegister(c.kind, pushed.slot());
    AttendDataAddRef(block, c.kind, PERIOD_NONE);
    sim().clearReceived();
    const auto start = std::chrono::steady_clock::now();
    c.fetch(block);
    ASSERT_TRUE(waitFor([&] { return pulled.saw(block); })) << receivedTypes();
    // The subscription's first turn comes an interval after the answer.
    const auto subscriptionSent = [&] {
        for (const auto& frame : sim().received())
            if (frame.type == (c.wire_type | 0x4000)) return true;
        return false;
    };
    const bool turned = waitFor(subscriptionSent) && waitFor([&] { return pushed.saw(block); });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int oneOff = 0, subscribed = 0;
    for (const auto& frame : sim().received()) {
        if (frame.type == c.wire_type) ++oneOff;
        if (frame.type == (c.wire_type | 0x4000)) ++subscribed;
    }
    ASSERT_TRUE(turned) << "no subscribed answer; " << oneOff << " one-off requests in " << seconds << " s";
    EXPECT_EQ(oneOff, 1) << "the fetch's own request, and no other";
    // Turns 3 s apart, and one more for the clock's whole seconds.
    EXPECT_LE(subscribed, 2 + static_cast<int>(seconds / 3)) << seconds << " s";

    // Released, the subscription leaves the channel.
    const std::size_t withBlock = subscriptions();
    AttendDataRelease(block, c.kind, PERIOD_NONE);
    EXPECT_TRUE(waitFor([&] { return subscriptions() == withBlock - 1; }));
}

void PrintTo(const BoardCase& c, std::ostream* out) { *out << c.name; }

const std::vector<stTitleDesc> kBoardColumns = {stTitleDesc{TITLE_LAST, 0}, stTitleDesc{6, 0}};

INSTANTIATE_TEST_SUITE_P(
    SortedPageAndFullSort, BoardRhythm,
    ::testing::Values(BoardCase{"SortedPage", DATATYPE_SORT, 3,
                                [](std::uint32_t block) {
                                    FetchTitleSortData(kBoardColumns, block, static_cast<eTitleID_T>(91), 0, 0, 0, 20,
                                                       false);
                                }},
                      BoardCase{"FullSort", DATATYPE_FULLSORT, 9,
                                [](std::uint32_t block) { FetchFullSortData(kBoardColumns, block, false); }}),
    [](const ::testing::TestParamInfo<BoardCase>& info) { return std::string(info.param.name); });

// The user's web cookie stays in the terminal: after the user is handed
// over, a reconnect signs in with the server's own cookie again.
TEST_F(AgainstMarketsim, SignedInUsersCookieNeverReachesTheMarketServer) {
    sim().clearReceived();
    stUserInfo user;
    std::strncpy(user.username, "tester", sizeof user.username - 1);
    std::strncpy(user.cookie, "LoginStateCookie=dataapi-cookie-9;", sizeof user.cookie - 1);
    SetUserInfo(&user, false);
    const int signIns = sim().signIns();
    sim().closeConnections();
    EXPECT_TRUE(waitFor([&] { return sim().signIns() > signIns && wirelink::status().signed_in; }));
    for (const auto& frame : sim().received()) {
        const std::string payload(frame.payload.begin(), frame.payload.end());
        EXPECT_EQ(payload.find("dataapi-cookie-9"), std::string::npos) << frame.type;
    }
}

}  // namespace
