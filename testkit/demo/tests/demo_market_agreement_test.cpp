// One market on every answer: the demo world's market server and web host,
// asked at several moments of the day for every share, agree with each
// other as a real market's would. The ticks add up to the quote and come
// from ended minutes only, the quote's low and high were traded, no answer
// carries a minute past the clock, the pro-sticks day is the day so far (a
// rolled day's too) and the fund-flow minutes are the time-share's.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "feedgate/wire/wire_codec.h"
#include "testkit/demo/demo_world.h"
#include "testkit/demo/tests/demo_http.h"
#include "testkit/httpd/chart_routes.h"
#include "testkit/marketsim/market_sim.h"
#include "testkit/marketsim/raw_client.h"
#include "testkit/support/test_environment.h"
#include "testkit/world/world.h"

namespace {

namespace fs = std::filesystem;
namespace fw = feedgate::wire;
using testkit::marketsim::RawClient;

int minuteOf(std::uint64_t time) {
    return static_cast<int>(time / 10'000'000 % 100) * 60 + static_cast<int>(time / 100'000 % 100);
}

// Asks one request of the market server and decodes the answer's body.
class MarketAsker {
public:
    explicit MarketAsker(std::uint16_t port) : client_(port) { signedIn_ = client_.signIn(); }
    bool signedIn() const { return signedIn_; }

    template <class Body, class Request>
    Body body(std::uint16_t type, const Request& request) {
        Body out;
        const std::vector<std::uint8_t> frame = ask(type, request);
        fw::FrameView view;
        if (frame.empty() || !fw::DecodeFrame(frame.data(), frame.size(), view)) {
            ADD_FAILURE() << "no answer to request type " << type;
            return out;
        }
        feedgate::ByteReader in(view.payload, view.payload_size);
        EXPECT_TRUE(fw::DecodeBody(in, out)) << "request type " << type;
        return out;
    }

    fw::Qt quote(std::uint32_t id) {
        std::vector<fw::Qt> quotes;
        const std::vector<std::uint8_t> frame = ask(fw::kTypeQuoteList, fw::QlReq{static_cast<std::int32_t>(id), 0});
        fw::FrameView view;
        if (frame.empty() || !fw::DecodeFrame(frame.data(), frame.size(), view) || !fw::DecodeRecords(view, quotes) ||
            quotes.size() != 1) {
            ADD_FAILURE() << "no quote of " << id;
            return {};
        }
        return quotes.front();
    }

private:
    template <class Request>
    std::vector<std::uint8_t> ask(std::uint16_t type, const Request& request) {
        return client_.ask(fw::BuildRequestFrame(type, false, std::vector<Request>{request}), ++serial_);
    }
    RawClient client_;
    bool signedIn_ = false;
    std::uint16_t serial_ = 100;
};

// The last pro-sticks day record of a goods: its date and range.
struct ProSticksDay {
    long long date = 0;
    long long high = 0, low = 0, close = 0;
};

long long numberAfter(const std::string& json, std::size_t from, const std::string& key) {
    const auto at = json.find("\"" + key + "\":", from);
    return at == std::string::npos ? -1 : std::atoll(json.c_str() + at + key.size() + 3);
}

std::optional<ProSticksDay> lastProSticksDay(const std::string& base, std::uint32_t id, int fromDate) {
    const std::string inncode = std::to_string(id), begin = std::to_string(fromDate) + "000000000",
                      end = "30001228090909000";
    const std::string code = testkit::ChartServiceRoutes(testkit::ChartServiceConfig{}).signature(inncode, begin, end);
    const std::string json =
        demoGet(base + "/rest/testmongo.aspx?inncode=" + inncode + "&bDate=" + begin + "&eDate=" + end + "&code=" + code).body;
    const auto last = json.rfind("{\"date\":");
    if (last == std::string::npos) return std::nullopt;
    return ProSticksDay{numberAfter(json, last, "date") / 1'000'000'000, numberAfter(json, last, "value_plus"),
                        numberAfter(json, last, "value_minus"), numberAfter(json, last, "modal_point")};
}

// The fund-flow service's minute labels ("09:30") as minutes of the day.
std::vector<int> fundFlowMinutes(const std::string& base, const std::string& code) {
    std::vector<int> out;
    const std::string json = demoGet(base + "/kmr/stockmins.ashx?code=" + code).body;
    for (auto at = json.find("\"Time\":\""); at != std::string::npos; at = json.find("\"Time\":\"", at + 1))
        out.push_back(std::atoi(json.c_str() + at + 8) * 60 + std::atoi(json.c_str() + at + 11));
    return out;
}

// The wire records are packed: a field is checked by value, never bound to
// a reference at its address (the check macros take references).
template <typename T>
T field(T value) {
    return value;
}

// Checks every answer about one goods at the server's clock against the
// quote; `day` is the trading day the clock is in.
void checkGoods(MarketAsker& market, const std::string& base, const testkit::world::Commodity& c, std::uint64_t now,
                int day) {
    SCOPED_TRACE(c.code + " at " + std::to_string(now));
    const int clock = minuteOf(now);
    const fw::Qt q = market.quote(c.id);

    // Ticks: only from minutes ended by now, adding up to the quote.
    const auto deals = market.body<fw::DlBody>(fw::kTypeDeal, fw::DlReq{static_cast<std::int32_t>(c.id), 0, 2000});
    std::int64_t volume = 0;
    double amount = 0;
    std::int32_t high = 0, low = 0;
    for (const fw::Dl& d : deals.items) {
        ASSERT_LT(minuteOf(static_cast<std::uint64_t>(d.time)), clock) << "a tick of a minute not ended by the clock";
        volume += d.volume;
        amount += static_cast<double>(d.volume) * d.price / c.scale;
        high = std::max(high, d.price);
        low = low == 0 ? d.price : std::min(low, d.price);
    }
    EXPECT_EQ(volume, field(q.volume));
    EXPECT_NEAR(amount, static_cast<double>(q.amount), 1 + 1e-6 * static_cast<double>(q.amount));
    EXPECT_EQ(static_cast<std::int64_t>(deals.items.size()), field(q.deal_count));
    if (!deals.items.empty()) {
        EXPECT_EQ(high, field(q.high)) << "the quote's high was never traded";
        EXPECT_EQ(low, field(q.low)) << "the quote's low was never traded";
        EXPECT_EQ(field(deals.items.back().price), field(q.last));
        EXPECT_EQ(field(deals.items.front().price), field(q.open));
    }

    // The price table counts the same trades.
    const auto stats = market.body<fw::PsBody>(fw::kTypePriceStat, fw::PsReq{static_cast<std::int32_t>(c.id), 0});
    std::int64_t tabled = 0;
    for (const fw::Ps& p : stats.items) tabled += p.volume;
    EXPECT_EQ(tabled, field(q.volume));

    // The time-share: minutes up to the clock, adding up to the quote.
    fw::MinReq minReq;
    minReq.cid = static_cast<std::int32_t>(c.id);
    const auto minutes = market.body<fw::MinBody>(fw::kTypeMinute, minReq);
    std::int64_t minuteVolume = 0;
    std::vector<int> labels;
    for (const fw::Min& m : minutes.items) {
        EXPECT_LE(static_cast<int>(m.index), clock) << "a time-share minute past the clock";
        minuteVolume += m.volume;
        labels.push_back(m.index);
    }
    EXPECT_LE(field(minutes.head.end_time), static_cast<std::int64_t>(now));
    EXPECT_EQ(minuteVolume, field(q.volume));

    // Today's history minutes, in both forms, end at the clock too.
    fw::HisMinReq forward;
    forward.cid = static_cast<std::int32_t>(c.id);
    forward.start_date = static_cast<std::uint32_t>(day);
    forward.match_start_date = 1;
    forward.days = 1;
    fw::HisMinReq backward = forward;
    backward.days = -1;
    for (const fw::HisMinReq& r : {forward, backward}) {
        const auto history = market.body<fw::HisMinBody>(fw::kTypeHistoryMinute, r);
        EXPECT_EQ(history.items.size(), minutes.items.size()) << "days " << r.days;
        for (const fw::HisMin& m : history.items) EXPECT_LE(static_cast<int>(m.index), clock) << "days " << r.days;
    }

    // The 1-minute K-line ends at the clock; the day's bar is the quote.
    fw::HisReq kline;
    kline.cid = static_cast<std::int32_t>(c.id);
    kline.period = 6;
    kline.time = 30010101000000000LL;
    kline.rows = -2000;
    for (const fw::His& b : market.body<fw::HisBody>(fw::kTypeHistory, kline).items)
        ASSERT_LE(field(b.time), now) << "a minute bar past the clock";
    kline.period = 1;
    kline.rows = -1;
    const auto daily = market.body<fw::HisBody>(fw::kTypeHistory, kline);
    ASSERT_EQ(daily.items.size(), 1u);
    const std::optional<ProSticksDay> sticks = lastProSticksDay(base, c.id, day - 100);
    ASSERT_TRUE(sticks.has_value());
    if (q.volume > 0) {
        const fw::His& bar = daily.items.front();
        EXPECT_EQ(static_cast<int>(bar.time / 1'000'000'000), day);
        EXPECT_EQ(field(bar.volume), field(q.volume));
        EXPECT_EQ(field(bar.high), field(q.high));
        EXPECT_EQ(field(bar.low), field(q.low));
        EXPECT_EQ(field(bar.close), field(q.last));
        // The pro-sticks record of the day is the day so far.
        EXPECT_EQ(sticks->date, day);
        EXPECT_EQ(sticks->high, field(q.high));
        EXPECT_EQ(sticks->low, field(q.low));
        EXPECT_EQ(sticks->close, field(q.last));
    } else {
        EXPECT_LT(sticks->date, day) << "a pro-sticks record of a day not yet traded";
    }

    // The fund-flow minutes are the time-share's, labelled by their start.
    if (c.totalShares > 0) {
        std::vector<int> ends;
        for (int start : fundFlowMinutes(base, c.code)) ends.push_back(start + 1);
        EXPECT_EQ(ends, labels);
    }
}

class DemoMarketAgreementTest : public ::testing::Test {
protected:
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    fs::path folder_ = testkit::testFolders().temp / ("agreement-" + std::to_string(::getpid()));
};

TEST_F(DemoMarketAgreementTest, EveryAnswerAboutEveryShareAgreesAtEveryMoment) {
    testkit::demo::DemoOptions options;
    options.smallWorld = true;
    options.programs = testkit::testBinFolder();
    options.withXmpp = false;
    options.speed = 0;
    testkit::demo::DemoWorld world(folder_, options);
    ASSERT_TRUE(world.seed(false)) << world.lastError();
    ASSERT_TRUE(world.start()) << world.lastError();
    const std::string base = world.httpBase();
    MarketAsker market(world.ports().market);
    ASSERT_TRUE(market.signedIn());
    const int day = world.world().tradingDays().back();
    const auto shares = [&] {
        std::vector<testkit::world::Commodity> out;
        for (const auto& c : world.world().commodities())
            if (c.kind == testkit::world::Kind::AShare) out.push_back(c);
        return out;
    };
    // Before the open, in the first minutes, mid-morning, the afternoon,
    // the last minute and after the close; seconds into a minute too.
    for (const std::uint64_t now :
         {testkit::world::makeTime(day, 9 * 60 + 25), testkit::world::makeTime(day, 9 * 60 + 31),
          testkit::world::makeTime(day, 10 * 60, 30), testkit::world::makeTime(day, 11 * 60 + 20),
          testkit::world::makeTime(day, 13 * 60 + 47, 10), testkit::world::makeTime(day, 14 * 60 + 59, 59),
          testkit::world::makeTime(day, 15 * 60 + 10)}) {
        world.marketSim()->setTime(now);
        for (const auto& c : shares()) checkGoods(market, base, c, now, day);
    }

    // A rolled day: its listing and the others trade the new day, which the
    // pro-sticks show as far as it has gone.
    const std::optional<testkit::world::Commodity> listing = world.rollDay();
    ASSERT_TRUE(listing.has_value()) << world.lastError();
    ASSERT_TRUE(world.openDay());
    const int rolled = world.world().tradingDays().back();
    const std::uint64_t now = testkit::world::makeTime(rolled, 10 * 60 + 5, 20);
    world.marketSim()->setTime(now);
    MarketAsker again(world.ports().market);
    ASSERT_TRUE(again.signedIn());
    for (const auto& c : shares()) checkGoods(again, base, c, now, rolled);
    world.stop();
}

}  // namespace
