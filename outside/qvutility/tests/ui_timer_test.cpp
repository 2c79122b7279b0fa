/*
 * Checks the UI timer against a running message queue: ticks come on the UI thread no faster than
 * the period, none arrive after a stop or destruction, and a callback may destroy the timer it
 * runs from. The tests start timers and pump the queue until their callbacks have counted enough
 * ticks. Where a test has to show that something stays silent, a second timer serves as proof that
 * the queue was still moving.
 */
#include <chrono>
#include <thread>

#include "qv_timer.h"
#include "ui/application.h"
#include "ui_env.h"

namespace qvui::test {
namespace {

using Clock = std::chrono::steady_clock;

class TimerTest : public UiTest {};

TEST_F(TimerTest, TicksOnTheUiThreadAtItsPeriod) {
    QvTimer timer(20);
    int ticks = 0;
    bool onUiThread = true;
    std::vector<Clock::time_point> at;
    timer.connect([&] {
        ++ticks;
        // The && makes this stick: one tick off the UI thread leaves it false for good.
        onUiThread = onUiThread && plat::Application::isUiThread();
        at.push_back(Clock::now());
    });
    const auto start = Clock::now();
    timer.Start(plat::Handle{0});
    ASSERT_TRUE(testkit::pumpUntil([&] { return ticks >= 10; }));
    EXPECT_TRUE(onUiThread);
    // Ten periods of 20 ms cannot pass in less than 200 ms.
    EXPECT_GE(at[9] - start, std::chrono::milliseconds(195));
    EXPECT_EQ(timer.GetPeriod(), 20u);
}

TEST_F(TimerTest, NoTickAfterStopOrDestruction) {
    auto stopped = std::make_unique<QvTimer>(5);
    auto destroyed = std::make_unique<QvTimer>(5);
    QvTimer witness(5);
    int a = 0, b = 0, w = 0;
    stopped->connect([&] { ++a; });
    destroyed->connect([&] { ++b; });
    witness.connect([&] { ++w; });
    stopped->Start(plat::Handle{0});
    destroyed->Start(plat::Handle{0});
    ASSERT_TRUE(testkit::pumpUntil([&] { return a >= 2 && b >= 2; }));
    // Let ticks of both fall due before they go.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The sleep above pumps nothing, so up to six 5 ms periods pass with ticks possibly still
    // waiting when the timers end.
    stopped->Stop();
    destroyed.reset();
    const int aAtStop = a, bAtEnd = b;
    witness.Start(plat::Handle{0});
    // The witness ticking ten times shows the queue ran well past the end.
    ASSERT_TRUE(testkit::pumpUntil([&] { return w >= 10; }));
    EXPECT_EQ(a, aAtStop);
    EXPECT_EQ(b, bAtEnd);
    EXPECT_FALSE(stopped->IsRunning());
    // A stopped timer starts again.
    stopped->Start(plat::Handle{0});
    ASSERT_TRUE(testkit::pumpUntil([&] { return a > aAtStop; }));
}

TEST_F(TimerTest, ACallbackMayDeleteItsOwnTimer) {
    auto timer = std::make_unique<QvTimer>(5);
    int ticks = 0;
    timer->connect([&] {
        ++ticks;
        // Counted before the reset, because the timer that holds this callback is gone afterwards.
        timer.reset();
    });
    timer->Start(plat::Handle{0});
    ASSERT_TRUE(testkit::pumpUntil([&] { return ticks == 1 && !timer; }));
    QvTimer witness(5);
    int w = 0;
    witness.connect([&] { ++w; });
    witness.Start(plat::Handle{0});
    ASSERT_TRUE(testkit::pumpUntil([&] { return w >= 5; }));
    EXPECT_EQ(ticks, 1);
}

}  // namespace
}  // namespace qvui::test
