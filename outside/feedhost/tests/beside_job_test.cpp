// A job told to let the clients' calls go first: it starts once the calls
// pause for its lull, or at its longest deferral when they never do, and a
// stop while it waits ends the wait without running it.

#include "beside_job.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <gtest/gtest.h>

namespace feedhost {
namespace {

using namespace std::chrono_literals;
using Clock = BesideJob::Clock;

// The clients' calls as the job sees them: busy (a call just came) until
// the test ends them, and each look of the job at them counted.
class Calls {
public:
    Clock::time_point last() {
        std::lock_guard lock(mutex_);
        ++looks_;
        changed_.notify_all();
        return busy_ ? Clock::now() : endedAt_;
    }
    void end() {
        std::lock_guard lock(mutex_);
        busy_ = false;
        endedAt_ = Clock::now();
    }
    bool busy() {
        std::lock_guard lock(mutex_);
        return busy_;
    }
    Clock::time_point endedAt() {
        std::lock_guard lock(mutex_);
        return endedAt_;
    }
    // The job has looked at the calls at least once.
    bool awaitLook() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 60s, [&] { return looks_ > 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool busy_ = true;
    Clock::time_point endedAt_{};
    int looks_ = 0;
};

// The runs of the job: when each came and whether the calls were busy then.
class Runs {
public:
    void note(bool callsBusy) {
        std::lock_guard lock(mutex_);
        ++count_;
        at_ = Clock::now();
        whileBusy_ = whileBusy_ || callsBusy;
        changed_.notify_all();
    }
    bool awaitOne() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 60s, [&] { return count_ > 0; });
    }
    int count() {
        std::lock_guard lock(mutex_);
        return count_;
    }
    Clock::time_point at() {
        std::lock_guard lock(mutex_);
        return at_;
    }
    bool whileBusy() {
        std::lock_guard lock(mutex_);
        return whileBusy_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
    Clock::time_point at_{};
    bool whileBusy_ = false;
};

struct BesideJobAfterCalls : ::testing::Test {
    BesideJob::AfterCalls afterCalls(std::chrono::milliseconds lull, std::chrono::milliseconds longest) {
        return {[this] { return calls.last(); }, lull, longest};
    }
    std::function<void()> noteRun() {
        return [this] { runs.note(calls.busy()); };
    }
    Calls calls;
    Runs runs;
};

TEST_F(BesideJobAfterCalls, StartsOnceTheCallsPauseForItsLull) {
    BesideJob sync(noteRun(), afterCalls(200ms, 60s));
    ASSERT_TRUE(sync.ask());
    ASSERT_TRUE(calls.awaitLook()) << "the job never looked at the calls";
    calls.end();
    ASSERT_TRUE(runs.awaitOne()) << "the job never ran once the calls ended";
    EXPECT_FALSE(runs.whileBusy()) << "the job ran while the calls went on";
    EXPECT_GE(runs.at() - calls.endedAt(), 200ms) << "the job did not wait for its lull";
    EXPECT_EQ(runs.count(), 1);
}

TEST_F(BesideJobAfterCalls, StartsAtItsLongestDeferralWhenTheCallsNeverPause) {
    BesideJob sync(noteRun(), afterCalls(60s, 300ms));
    const Clock::time_point asked = Clock::now();
    ASSERT_TRUE(sync.ask());
    ASSERT_TRUE(runs.awaitOne()) << "the job never ran";
    EXPECT_TRUE(runs.whileBusy());
    EXPECT_GE(runs.at() - asked, 300ms) << "the job started before its longest deferral";
}

TEST_F(BesideJobAfterCalls, AStopWhileItWaitsEndsTheWaitWithoutARun) {
    BesideJob sync(noteRun(), afterCalls(60s, 60s));
    ASSERT_TRUE(sync.ask());
    ASSERT_TRUE(calls.awaitLook()) << "the job never looked at the calls";
    sync.stop();
    EXPECT_EQ(runs.count(), 0);
    EXPECT_FALSE(sync.ask()) << "a stopped job took an ask";
}

}  // namespace
}  // namespace feedhost
