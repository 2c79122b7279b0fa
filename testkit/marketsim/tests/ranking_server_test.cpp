// The server answers each request of a connection when it is ready: a full
// sort whose rankings are still being made (a first ranking of the day reads
// every member's minutes) holds up no sorted page, which a board's rows wait
// for.

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "feedgate/wire/wire_codec.h"
#include "market_sim.h"
#include "testkit/marketsim/raw_client.h"
#include "testkit/world/world.h"

namespace fw = feedgate::wire;
namespace ms = testkit::marketsim;
namespace tw = testkit::world;

namespace {

const tw::World& world() {
    static tw::World w;
    return w;
}

// Holds every ranking by one column until released, as a server still
// working it out; released at the latest when it goes out of scope.
class HeldRanking {
public:
    explicit HeldRanking(int title) : title_(title) {}
    ~HeldRanking() { release(); }
    void operator()(int title) {
        if (title != title_) return;
        std::unique_lock lock(mutex_);
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
    }
    void awaitHeld() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return held_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    const int title_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
};

std::uint16_t typeOf(const std::vector<std::uint8_t>& frame) {
    fw::FrameView view;
    return fw::DecodeFrame(frame.data(), frame.size(), view) ? view.header.type : 0;
}

TEST(RankingServer, ASortedPageIsAnsweredWhileAFullSortIsStillRanking) {
    const std::uint32_t block = fw::ToWireBlockId(fw::kMarketBlockBase + tw::kAllSharesBlockRow);
    ms::MarketSim sim(world());
    HeldRanking speed(92);  // released before the server stops
    sim.setRankingGate([&speed](int title) { speed(title); });
    ASSERT_TRUE(sim.start(0));
    ms::RawClient client(sim.port());
    ASSERT_TRUE(client.signIn());

    // The board's rankings: by change, then by the five-minute speed, which
    // is held while it is being made.
    std::vector<fw::FsReq> sorts(2);
    sorts[0].title_id = 91;
    sorts[1].title_id = 92;
    for (auto& s : sorts) s.block_id = block, s.rows = 8;
    auto fullSort = fw::BuildRequestFrame(fw::kTypeFullSort, false, sorts);
    fw::WriteSerialNumber(fullSort, 21);
    ASSERT_TRUE(client.send(fullSort));
    speed.awaitHeld();

    // A quote list's page of the same block by the amplitude, on the same
    // connection, answered while the speed is still being ranked.
    fw::QsReq page;
    page.block_id = block;
    page.title_id = 93;
    page.rows = 30;
    const auto pageAnswer =
        client.ask(fw::BuildRequestFrame(fw::kTypeQuoteSort, false, std::vector{page}), 22);
    ASSERT_FALSE(pageAnswer.empty()) << "the sorted page waited for the full sort";
    EXPECT_EQ(typeOf(pageAnswer), fw::kTypeQuoteSort | fw::kFlagResponse);

    speed.release();
    const auto sortAnswer = client.ask({}, 21);
    ASSERT_FALSE(sortAnswer.empty());
    EXPECT_EQ(typeOf(sortAnswer), fw::kTypeFullSort | fw::kFlagResponse);
}

}  // namespace
