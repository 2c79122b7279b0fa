// The channels against the market-data test server through the real
// transport: every request builder gets its matching answer on its lane, a
// dropped connection is re-established and the subscriptions go on.

#include <gtest/gtest.h>

#include "channel_fixture.h"
#include "feedgate/wire/wire_codec.h"
#include "market_sim.h"
#include "testkit/marketsim/wirelink_to_sim.h"
#include "testkit/world/world.h"

namespace fw = feedgate::wire;

namespace {

const testkit::world::World& world() {
    static testkit::world::World w;
    return w;
}

class Roundtrip : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim_.start(0));
        testkit::marketsim::connectWirelinkTo(sim_.port());
        auto services = feedgate::channels::defaultChannelServices();
        services.now = [this] { return now_.load(); };
        services.idMarket = wiretest::testIdMarket;
        io_ = std::make_unique<NetworkIO>(services);
        auto record = [this](std::vector<std::uint16_t>& into) {
            return [this, &into](const std::string&, const stFrameHeader_T*, const std::uint8_t*, std::int32_t,
                                 const stFrameHeader_T* answer, const std::uint8_t* payload, std::int32_t length) {
                std::lock_guard lock(mutex_);
                into.push_back(answer->type);
                // Stands in for the dispatcher: market statuses reach the channel.
                if ((answer->type & 0x00FF) == fw::kTypeMarketStatus) {
                    fw::FrameView view{*answer, payload, static_cast<std::size_t>(length)};
                    std::vector<fw::Ms> statuses;
                    if (fw::DecodeRecords(view, statuses))
                        for (auto& s : statuses) status_updates_.push_back(s);
                }
            };
        };
        io_->ConnectResponse(record(responses_));
        io_->ConnectPush(record(pushes_));
        // Requests sent before the sign-in would wait out their 20 s resend.
        io_->Open();
        ASSERT_TRUE(wiretest::waitFor([] { return wirelink::status().signed_in; }));
    }
    void TearDown() override {
        io_.reset();
        sim_.stop();
    }
    bool answered(std::vector<std::uint16_t>& list, std::uint16_t type,
                  std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return wiretest::waitFor(
            [&] {
                std::lock_guard lock(mutex_);
                return std::find(list.begin(), list.end(), type) != list.end();
            },
            limit);
    }
    void applyStatuses() {
        std::vector<fw::Ms> updates;
        {
            std::lock_guard lock(mutex_);
            updates.swap(status_updates_);
        }
        for (auto& s : updates) io_->SetMarketStatus(s.market_id, s.market_status);
    }

    testkit::marketsim::MarketSim sim_{world()};
    std::atomic<std::int64_t> now_{1700000000};
    std::unique_ptr<NetworkIO> io_;
    std::mutex mutex_;
    std::vector<std::uint16_t> responses_, pushes_;
    std::vector<fw::Ms> status_updates_;
};

TEST_F(Roundtrip, EveryBuilderGetsItsAnswerOnItsLane) {
    const std::uint32_t share = 1600000;
    const std::uint32_t block = 0xFFFC0000u + world().blocks().front().row;
    const std::int64_t t = 0;
    const std::int32_t rows[6] = {5, 5, 5, 5, 5, 5};
    sim_.setMarketStatus(1, 2);
    io_->SetMarketStatus(1, 2);
    io_->AddAttendData(share, 2, 0);
    struct Case {
        const char* name;
        std::function<int()> file;
        std::uint16_t answer;
        bool push_lane_or_subscription;
    } cases[] = {
        {"market status", [&] { return io_->RequestMarketStatusData(1, "", false); }, 0x8001, false},
        {"quotes", [&] { return io_->RequestQuoteData(1, &share, &t, "", "", false); }, 0x8002, false},
        {"sorted page", [&] { return io_->RequestQuoteSortData(6, block, 91, 0, 0, 5, 0, 0, "", false); }, 0x8003, false},
        {"short sorted page", [&] { return io_->RequestQuoteSortExData(6, block, 91, 0, 0, 5, 0, 0, "", false); }, 0x800A, false},
        {"full sort", [&] { return io_->RequestFullSortData(6, block, rows, 0, "", false); }, 0x8009, false},
        {"minutes", [&] { return io_->RequestMinData(1, share, 570, 0, 100, "", false); }, 0x8004, false},
        {"deals", [&] { return io_->RequestDealData(1, share, 0, 20, "", false); }, 0x8005, false},
        {"price statistics", [&] { return io_->RequestPriceStatData(1, share, 0, "", false); }, 0x8006, false},
        {"history", [&] { return io_->RequestHistoryData(1, share, 6, 30010101000000000LL, -10, "", false, false); }, 0x8008, false},
        {"market monitor", [&] { return io_->RequestMarketMonitorData(1, 0, 10, "", false); }, 0x800B, false},
        {"history minutes", [&] { return io_->RequestHisMinData(1, share, 20261211, false, 1, "", false); }, 0x800C, false},
        {"quote push", [&] { return io_->RequestQuotePushData(1, &share, &t, "", ""); }, 0xC802, true},
        {"minute push", [&] { return io_->RequestMinPushData(1, share, 570, 0, 100, ""); }, 0xC804, true},
        {"deal push", [&] { return io_->RequestDealPushData(1, share, 0, 20, ""); }, 0xC805, true},
        {"history push", [&] { return io_->RequestHistoryPushData(1, share, 6, 30010101000000000LL, -1, "", false); }, 0xC808, true},
    };
    for (auto& c : cases) {
        ASSERT_EQ(c.file(), 0) << c.name;
        // Matched answers of both lanes arrive as responses.
        EXPECT_TRUE(answered(responses_, c.answer)) << c.name << " sim saw " << sim_.received().size()
                                                    << " frames, signed in " << sim_.signIns();
    }
    // The live pushes of the subscriptions arrive unsolicited.
    EXPECT_TRUE(answered(pushes_, 0xC802));
}

TEST_F(Roundtrip, ParkedSubscriptionResumesWhenTheMarketOpensAndSurvivesADrop) {
    const std::uint32_t share = 1600000;
    sim_.setMarketStatus(1, 3);
    io_->AddAttendData(1, fw::kTypeMarketStatus, 0);
    ASSERT_EQ(io_->RequestMarketStatusData(1, "", true), 0);
    ASSERT_TRUE(answered(pushes_, 0xC001));
    applyStatuses();
    EXPECT_EQ(io_->GetMarketStatus(1), 3);

    io_->AddAttendData(share, fw::kTypeDeal, 0);
    ASSERT_EQ(io_->RequestDealData(1, share, 0, 20, "", true), 0);
    EXPECT_EQ(io_->Sizes().wait, 1u);  // parked: the market is closed

    sim_.setMarketStatus(1, 2);
    now_ += 30;  // the status subscription is due again
    ASSERT_TRUE(wiretest::waitFor([&] {
        applyStatuses();
        return io_->GetMarketStatus(1) == 2;
    }));
    EXPECT_EQ(io_->Sizes().wait, 0u);
    now_ += 3;
    ASSERT_TRUE(answered(pushes_, 0xC005));

    // The connection drops; the transport signs in again and the
    // subscription is sent and answered on the new connection.
    sim_.closeConnections();
    ASSERT_TRUE(wiretest::waitFor([&] { return sim_.signIns() >= 2; }));
    {
        std::lock_guard lock(mutex_);
        pushes_.clear();
    }
    sim_.clearReceived();
    for (int i = 0; i < 30; ++i) {
        now_ += 21;  // an answer lost with the old connection is resent or given up
        if (answered(pushes_, 0xC005, std::chrono::milliseconds(500))) break;
    }
    EXPECT_TRUE(answered(pushes_, 0xC005));
}

// A subscription of a market nobody has asked about yet (a custom group
// opened first thing) waits for the market's status, and asks for it: no
// one-off answer about that market has to come first.
TEST_F(Roundtrip, ASubscriptionParkedOnAnUnknownStatusAsksForIt) {
    const std::uint32_t share = 1600000;
    sim_.setMarketStatus(1, 2);
    io_->AddAttendData(share, fw::kTypeDeal, 0);
    ASSERT_EQ(io_->RequestDealData(1, share, 0, 20, "", true), 0);
    EXPECT_EQ(io_->Sizes().wait, 1u);  // parked: the status is not known
    ASSERT_TRUE(wiretest::waitFor([&] {
        applyStatuses();
        return io_->GetMarketStatus(1) == 2;
    })) << "the market's status was never asked for";
    EXPECT_EQ(io_->Sizes().wait, 0u);
    now_ += 3;
    EXPECT_TRUE(answered(pushes_, 0xC005));
}

}  // namespace

namespace {

TEST_F(Roundtrip, AnswerDroppedByTheServerIsResentThenGivenUp) {
    std::vector<std::int32_t> notices;
    std::mutex notices_mutex;
    io_->ConnectEventNotice([&](const std::string&, const stFrameHeader_T*, const std::uint8_t*, std::int32_t,
                                eComProtoType_T, std::int32_t kind) {
        std::lock_guard lock(notices_mutex);
        notices.push_back(kind);
    });
    io_->SetMarketStatus(1, 2);
    sim_.script(fw::kTypeDeal, testkit::marketsim::Action::Drop, 2);
    ASSERT_EQ(io_->RequestDealData(1, 1600000, 0, 20, "", false), 0);
    auto deals_seen = [&] {
        int n = 0;
        for (const auto& r : sim_.received()) n += r.type == fw::kTypeDeal;
        return n;
    };
    ASSERT_TRUE(wiretest::waitFor([&] { return deals_seen() == 1; }));
    now_ += 61;  // the lane is declared stalled and the request resent
    ASSERT_TRUE(wiretest::waitFor([&] { return deals_seen() == 2; }));
    now_ += 21;
    ASSERT_TRUE(wiretest::waitFor([&] {
        std::lock_guard lock(notices_mutex);
        return !notices.empty();
    }));
    EXPECT_EQ(notices.front(), 102);
    // The lane is free again: the next request is answered.
    ASSERT_EQ(io_->RequestDealData(1, 1600000, 0, 20, "", false), 0);
    EXPECT_TRUE(answered(responses_, 0x8005));
}

// The market closes while the lane is held by an answer that never comes
// (a stalled server): the subscriptions it parks each get one last turn, as
// a one-off request, once the lane is free, so that their pages end the day
// with the closing figures rather than with those of their last turn.
TEST_F(Roundtrip, AtTheCloseAParkedSubscriptionHasALastTurnEvenAfterAStall) {
    const std::uint32_t share = 1600000;
    sim_.setMarketStatus(1, 2);
    io_->SetMarketStatus(1, 2);
    io_->AddAttendData(share, fw::kTypeDeal, 0);
    ASSERT_EQ(io_->RequestDealData(1, share, 0, 20, "", true), 0);
    now_ += 3;  // the subscription's first turn
    ASSERT_TRUE(answered(pushes_, 0xC005));

    sim_.script(fw::kTypeMinute, testkit::marketsim::Action::Drop, 1);
    ASSERT_EQ(io_->RequestMinData(1, share, 570, 0, 100, "", false), 0);
    const auto seen = [&](std::uint16_t type) {
        int n = 0;
        for (const auto& r : sim_.received()) n += r.type == type;
        return n;
    };
    ASSERT_TRUE(wiretest::waitFor([&] { return seen(fw::kTypeMinute) == 1; }));
    io_->SetMarketStatus(1, 3);
    EXPECT_EQ(io_->Sizes().wait, 1u);  // parked
    EXPECT_EQ(seen(fw::kTypeDeal), 0);
    now_ += 61;  // the lane is declared stalled and freed
    ASSERT_TRUE(wiretest::waitFor([&] { return seen(fw::kTypeDeal) == 1; })) << "no last turn";
    EXPECT_TRUE(answered(responses_, 0x8005));
    EXPECT_EQ(io_->Sizes().wait, 1u);  // the subscription itself stays parked
}

}  // namespace
