// The data API against the market-data test server, through the exports
// only: static lookups, fetches answered over the network, pushed updates
// of a subscription, and the signed-in user handed to the transport.

#include <algorithm>
#include <cstring>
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
