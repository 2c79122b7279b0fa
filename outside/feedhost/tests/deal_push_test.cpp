// A Shenzhen share's tick list on the real data host, which asks for its
// ticks only by the market server's push: as the market's clock moves on,
// the list comes to hold every tick the market has traded, those of the
// minute running when the list was opened among them.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_process.h"
#include "pipe_commands.h"
#include "reply_decoders.h"
#include "request_encoders.h"

namespace feedhost {
namespace {

constexpr std::int64_t kNewest = 32535187200;  // 3001-01-01: the newest ticks

class DealPushOnTheHost : public FeedhostProcess {
protected:
    std::shared_ptr<stDealchartFetchData> ticks(std::uint32_t id, bool push) {
        return feedport::decodeDealchart(ask(feedport::request::FetchDealchartData(id, kNewest, -5000, push)));
    }

    const testkit::world::World world_{testkit::world::WorldConfig::small()};
};

TEST_F(DealPushOnTheHost, AShenzhenTickListGetsEveryTickTheMarketTrades) {
    const int day = world_.tradingDays().back();
    // Half a minute into 10:00, then three and a half minutes later: the
    // ticks of 10:00 appear only once that minute has ended, stamped
    // before the first instant.
    const std::uint64_t opened = testkit::world::makeTime(day, 10 * 60, 30);
    const std::uint64_t later = testkit::world::makeTime(day, 10 * 60 + 3, 30);
    // The Shenzhen share that trades most in the first half of 10:00.
    const testkit::world::Commodity* share = nullptr;
    std::size_t most = 0;
    for (const auto& c : world_.commodities()) {
        if (c.market != 2 || c.kind != testkit::world::Kind::AShare) continue;
        std::size_t early = 0;
        for (const auto& t : world_.ticksAt(c.id, later))
            early += t.time >= testkit::world::makeTime(day, 10 * 60) && t.time < opened;
        if (early > most) most = early, share = &c;
    }
    ASSERT_NE(share, nullptr) << "no Shenzhen share trades in the first half of 10:00";

    testkit::marketsim::SimConfig config;
    config.start_time = opened;
    config.push_interval_ms = 100;
    testkit::marketsim::MarketSim sim(world_, config);
    ASSERT_NO_FATAL_FAILURE(installWithMarket(world_, sim));
    startFirst();
    ASSERT_EQ(pipelink_connect(kPipeName, 3000, ignoreIncoming, nullptr), 1);

    // Opened as a tick list opens: asked once, then read as it arrives.
    const std::size_t atOpen = world_.ticksAt(share->id, opened).size();
    ASSERT_GT(atOpen, 0u);
    ticks(share->id, false);
    std::size_t held = 0;
    ASSERT_TRUE(waitFor([&] { return (held = ticks(share->id, true)->items.size()) == atOpen; }, 60s))
        << held << " of the " << atOpen << " ticks at the open of the list";

    sim.setTime(later);
    const std::vector<testkit::world::Tick> traded = world_.ticksAt(share->id, later);
    ASSERT_GT(traded.size(), atOpen);
    std::shared_ptr<stDealchartFetchData> list;
    EXPECT_TRUE(waitFor([&] { return (list = ticks(share->id, true))->items.size() >= traded.size(); }, 30s))
        << list->items.size() << " of the " << traded.size() << " ticks traded by " << later;
    ASSERT_EQ(list->items.size(), traded.size());
    for (std::size_t i = 0; i < traded.size(); ++i) {
        // Copies: the packed record's fields may be misaligned.
        const std::int32_t price = list->items[i].price;
        const std::int64_t volume = list->items[i].volume;
        EXPECT_EQ(price, traded[i].price) << "tick " << i;
        EXPECT_EQ(volume, traded[i].volume) << "tick " << i;
    }
}

}  // namespace
}  // namespace feedhost
