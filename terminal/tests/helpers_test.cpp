// Tab memory and the interval timer.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <soci/soci.h>

#include "terminal/helpers/asio_timer.h"
#include "terminal/helpers/tab_data_cache.h"
#include "testkit/support/wait_for.h"

namespace {

// Checks a store that keeps int and text values under a key built from three numbers and a name,
// and a timer whose tick signal runs its slots on another thread. The store is used through static
// calls over one shared SQL connection, so rows outlive the test that wrote them. The timer tests
// connect their slot before Start and read the final results after Stop. What a slot shares with
// the test thread is atomic or held under a mutex.
TEST(TabDataCache, KeysAreBuiltFromThePosition) {
    struct Case {
        std::uint16_t category, item, subItem;
        const char* name;
        const char* key;
    };
    // 65535 is the largest uint16_t and must not come out as -1; an empty name still leaves the
    // last dash.
    const Case cases[] = {
        {3, 1, 0, "CommodityID", "tab3-1-0-CommodityID"},
        {65535, 2, 7, "BlockID", "tab65535-2-7-BlockID"},
        {0, 0, 0, "", "tab0-0-0-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TabDataCache::Key(c.category, c.item, c.subItem, c.name), c.key) << c.key;
}

TEST(TabDataCache, StoresReadsAndReplacesValues) {
    // The table lives as long as the process: start from an empty one.
    TabDataCache::Connection() << "delete from example";
    EXPECT_EQ(TabDataCache::GetInt(901, 1, 0, "CommodityID", -1), -1);
    // A miss gives the caller's default and stores nothing: had the read above saved its -1, this
    // one would not return 42.
    EXPECT_EQ(TabDataCache::GetInt(901, 1, 0, "CommodityID", 42), 42);

    TabDataCache::SetInt(901, 1, 0, "CommodityID", 600000);
    TabDataCache::SetInt(901, 1, 0, "CommodityID", 1);
    EXPECT_EQ(TabDataCache::GetInt(901, 1, 0, "CommodityID", -1), 1);
    int rows = 0;
    const std::string key = TabDataCache::Key(901, 1, 0, "CommodityID");
    // Reading back 1 does not tell a replaced row from a second one, so the rows are counted.
    TabDataCache::Connection() << "select count(*) from example where key = :key", soci::use(key), soci::into(rows);
    EXPECT_EQ(rows, 1);

    TabDataCache::SetInt(902, 0, 0, "BlockID", -1);
    // The default differs from the stored -1, so a stored negative is not mistaken for a miss.
    EXPECT_EQ(TabDataCache::GetInt(902, 0, 0, "BlockID", 7), -1);

    TabDataCache::SetText(903, 0, 0, "BlockID", "12abc");
    EXPECT_EQ(TabDataCache::GetInt(903, 0, 0, "BlockID", 7), 12);
    TabDataCache::SetText(903, 0, 0, "BlockID", "abc");
    // The row exists, so text without leading digits reads as 0, not as the default 7.
    EXPECT_EQ(TabDataCache::GetInt(903, 0, 0, "BlockID", 7), 0);

    // A name holding SQL stays a value.
    TabDataCache::SetInt(904, 0, 0, "x'); drop table example; --", 5);
    EXPECT_EQ(TabDataCache::GetInt(904, 0, 0, "x'); drop table example; --", -1), 5);
    EXPECT_EQ(TabDataCache::GetInt(901, 1, 0, "CommodityID", -1), 1);
}

TEST(AsioTimer, TicksOnItsOwnThreadEveryInterval) {
    asio_timer timer;
    EXPECT_EQ(timer.Interval(), 1);
    std::atomic<int> ticks{0};
    std::atomic<bool> onOtherThread{true};
    const auto self = std::this_thread::get_id();
    timer.tick.connect([&] {
        if (std::this_thread::get_id() == self) onOtherThread = false;
        ++ticks;
    });
    // Taken before Start, so the measured span covers both intervals in full.
    const auto started = std::chrono::steady_clock::now();
    timer.Start();
    ASSERT_TRUE(testkit::waitFor([&] { return ticks >= 2; }, std::chrono::seconds(30)));
    // Two ticks cannot come before two intervals have passed.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_TRUE(onOtherThread);
    timer.Stop();
    const int atStop = ticks;
    timer.Stop();  // twice is harmless
    EXPECT_EQ(ticks, atStop);
}

TEST(AsioTimer, SlowSlotsDoNotDelayTheRate) {
    asio_timer timer;
    using Clock = std::chrono::steady_clock;
    std::mutex lock;
    std::vector<std::pair<Clock::time_point, Clock::time_point>> calls;
    // Each slot takes longer than the interval: the next expiry has already
    // passed when it returns, so the next tick follows at once instead of one
    // interval later.
    timer.tick.connect([&] {
        const auto begun = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        std::lock_guard<std::mutex> hold(lock);
        calls.emplace_back(begun, Clock::now());
    });
    timer.Start();
    ASSERT_TRUE(testkit::waitFor(
        [&] {
            std::lock_guard<std::mutex> hold(lock);
            return calls.size() >= 2;
        },
        std::chrono::seconds(60)));
    timer.Stop();
    // The first slot runs from about 1 s to 2.5 s, past the expiry at 2 s, so this gap is near
    // zero; an interval counted from the slot's end would make it about 1000 ms.
    EXPECT_LT(calls[1].first - calls[0].second, std::chrono::milliseconds(900));
}

TEST(AsioTimer, StopBeforeTheFirstExpiryGivesNoTick) {
    asio_timer timer;
    // An hour's interval means a tick seen here could only come from stopping.
    timer.SetInterval(3600);
    std::atomic<int> ticks{0};
    timer.tick.connect([&] { ++ticks; });
    timer.Start();
    timer.Stop();
    EXPECT_EQ(ticks, 0);
}

TEST(AsioTimer, NeverStartedTimerIsDestroyedQuietly) {
    auto timer = std::make_unique<asio_timer>();
    timer->tick.connect([] {});
    timer->Stop();
    timer.reset();
    SUCCEED();
}

}  // namespace
