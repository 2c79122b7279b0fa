/*
 * Feeds bar, trend and tick payloads straight into CStkHisData nodes and checks the vectors they
 * publish. The last path element decides how a payload is decoded, while the service number
 * decides how the second quantity is copied for bars and ticks. Nodes are built for one payload
 * and called directly, so the feedhost plays no part. The fixture's slots keep the latest result
 * of each signal for the checks.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "../../tests/services.h"
#include "data_signals.h"
#include "encoders.h"
#include "feedhost.h"
#include "packet_format.h"
#include "record_format.h"
#include "stk_his_data.h"
#include "synthetic_market.h"

using namespace zerl::rec;
namespace sim = testkit::driversim;

namespace {

// History and trend signals both write to bars, so a check sees whichever came last. The published
// counter covers all three signals and shows whether a payload led to any output.
class Series : public ::testing::Test {
protected:
    void SetUp() override {
        zerltest::loadServices({{"SH", 1}, {"SQ", 12}});
        auto& s = DataSignals::Instance();
        connections = {
            s.history.connect([this](const std::string&, const std::string&, int kind,
                                     std::shared_ptr<HistoryVector> v, const DATA_INFO& info) {
                historyKind = kind;
                bars = *v;
                lastInfo = info;
                ++published;
            }),
            s.trend.connect([this](const std::string&, const std::string&, std::shared_ptr<HistoryVector> v,
                                   const DATA_INFO& info) {
                bars = *v;
                lastInfo = info;
                ++published;
            }),
            s.tick.connect([this](const std::string&, const std::string&, std::shared_ptr<TickVector> v,
                                  const DATA_INFO& info, int flag) {
                ticks = *v;
                lastInfo = info;
                tickFlag = flag;
                ++published;
            }),
        };
    }
    void TearDown() override {
        // The slots write to members of this fixture, so they must be gone before it is destroyed.
        for (auto& c : connections) c.disconnect();
        zerl::ZerlServerManager::Instance().Clear();
    }
    // Feeds one payload to a fresh node of the given path.
    void feed(const std::string& key, int requestType, std::uint16_t last, std::uint16_t recordSize,
              const std::string& body, std::uint16_t svc = 1) {
        // Only the service and the last element vary; the count of 3 and the code element 0x3030
        // are fixed.
        CStkHisData node({3, svc, 0x3030, last}, key, requestType);
        // Generation 7 and sequence 42 are fixed so that tests can find them again in DATA_INFO.
        // The record size is passed separately from the body, which allows the two to disagree.
        node.OnData(NodeHeader{7, 42, 0, 0, recordSize}, body.size(), body.data(), 0);
    }

    const sim::SyntheticMarket market;
    const sim::SimSecurity& a = market.markets()[0].securities[0];
    std::vector<boost::signals2::connection> connections;
    HistoryVector bars;
    TickVector ticks;
    DATA_INFO lastInfo;
    // tickFlag starts at -1 so that a published flag of 0 can be told from no tick signal at all.
    int historyKind = 0, tickFlag = -1, published = 0;
};

}  // namespace

// Elements before the last do not matter. An element with no known kind, such as 15, gives 0.
TEST_F(Series, KindFromTheLastPathElement) {
    struct Case {
        std::uint16_t last;
        int kind;
    } cases[] = {{13, 105}, {14, 4}, {16, 5}, {17, 6}, {24, 12}, {1221, 170}, {0xF004, 200}, {15, 0}};
    for (const auto& c : cases) EXPECT_EQ(CStkHisData::KindOfPath({3, 1, 0x3030, c.last}), c.kind) << c.last;
}

// Bytes 10 to 13 of a bar hold the open price. When it is zero, the high is replaced by the close
// too, not just the open; the second bar is left as sent and must keep its own values.
TEST_F(Series, BarsWithZeroOpenTakeTheClose) {
    std::string body = market.bars(a, 5, 2);
    zerl::putU32(&body[10], 0x3E000000);  // zero magnitude open in the first bar
    feed("SH600000", 5, kPathHistory5, kBarSize, body);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(historyKind, 5);
    EXPECT_FLOAT_EQ(bars[0].open, bars[0].close);
    EXPECT_FLOAT_EQ(bars[0].high, bars[0].close);
    EXPECT_FLOAT_EQ(bars[1].open, market.lastPrice(a, 1) / 100.0f);
    EXPECT_FLOAT_EQ(bars[1].high, (market.lastPrice(a, 1) + 4) / 100.0f);
    EXPECT_EQ(bars[1].copyQuantity, 0.0f);  // not a futures service
    EXPECT_EQ(lastInfo.generation, 7u);
    EXPECT_EQ(lastInfo.sequence, 42u);
}

TEST_F(Series, FuturesBarsCopyTheSecondQuantity) {
    feed("SQau1310", 12, kPathHistory12, kBarSize, market.bars(a, 12, 1), 12);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].copyQuantity, bars[0].quantity1);
    // Without this check the equality above would also hold if both quantities were simply 0.
    EXPECT_NE(bars[0].quantity1, 0.0f);
}

// A bar takes 46 bytes, so 95 bytes hold two bars and three spare bytes. With a claimed size of
// 10, 92 bytes would make nine records, but a third real bar would run past the end, so decoding
// stops at two.
TEST_F(Series, RecordCountFollowsTheHeaderButNeverReadsPastThePayload) {
    feed("SH600000", 5, kPathHistory5, kBarSize, market.bars(a, 5, 2) + "abc");  // 95 bytes
    EXPECT_EQ(bars.size(), 2u);
    feed("SH600000", 5, kPathHistory5, 10, market.bars(a, 5, 2));  // header says 9 records of 10
    EXPECT_EQ(bars.size(), 2u);
    feed("SH600000", 5, kPathHistory5, 0, market.bars(a, 5, 2));
    // A record size of 0 must not be divided by. bars held two entries before, so finding it empty
    // shows that an empty vector was published.
    EXPECT_TRUE(bars.empty());
    const int before = published;
    feed("SH600000", 5, 1221, kBarSize, market.bars(a, 5, 2));  // kind 170: not decoded
    EXPECT_EQ(published, before);
}

TEST_F(Series, UnusableTimesDropOnlyTheirRecord) {
    std::string body = market.bars(a, 6, 3);
    // A bar starts with its time stamp, so this changes the second of three bars to the last
    // second before the year 1400, just below the usable range. Its neighbours must survive.
    zerl::putU64(&body[kBarSize], static_cast<std::uint64_t>(sim::driverTime(1399, 12, 31, 23, 59, 59)));
    feed("SH600000", 6, kPathHistory6, kBarSize, body);
    EXPECT_EQ(bars.size(), 2u);
}

// The service here is 1, where bars leave the copy at 0; trend points fill it regardless of the
// service.
TEST_F(Series, TrendPointsAlwaysCopyTheSecondQuantity) {
    feed("SH600000", 105, kPathTrend, kTrendSize, market.trend(a, 3));
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[2].minutesTag, 480);
    EXPECT_EQ(bars[2].copyQuantity, bars[2].quantity1);
    EXPECT_FLOAT_EQ(bars[2].close, market.lastPrice(a, 3) / 100.0f);
}

// The same tick path behaves differently by request type: type 4 publishes flag 1 with the
// sequence, type 105 flag 0 with sequence 0. Outside futures services the copied quantity is NaN,
// not 0 as for bars.
TEST_F(Series, TicksByRequestType) {
    feed("SH600000", 4, kPathTick, kTickSize, market.ticks(a, 2));
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_EQ(tickFlag, 1);
    EXPECT_EQ(lastInfo.sequence, 42u);
    EXPECT_TRUE(std::isnan(ticks[0].copyQuantity));  // not a futures service
    EXPECT_FLOAT_EQ(ticks[1].levelPriceA, (market.lastPrice(a, 1) + 1) / 100.0f);
    EXPECT_FLOAT_EQ(ticks[1].levelVolumeB, 301.0f);
    EXPECT_EQ(ticks[1].tickByte, 2);
    // A tick node serving a trend request: flag 0 and no sequence.
    feed("SH600000", 105, kPathTick, kTickSize, market.ticks(a, 1));
    EXPECT_EQ(tickFlag, 0);
    EXPECT_EQ(lastInfo.sequence, 0u);
    feed("SQau1310", 4, kPathTick, kTickSize, market.ticks(a, 1), 12);
    EXPECT_EQ(ticks[0].copyQuantity, ticks[0].quantity1);
}
