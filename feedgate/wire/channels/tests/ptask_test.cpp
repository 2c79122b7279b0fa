/*
 * Drives a ptask through a subclass whose svc loops until it is stopped, and checks names,
 * starting, stopping, destruction and restarting. svc runs on the task's own thread while the test
 * body watches from outside, so the run counter and the inside flag are atomic and the tests poll
 * them with waitFor.
 */
#include "feedgate/wire/channels/ptask.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "testkit/support/wait_for.h"

namespace {

// Counts its runs and loops until stopped (or returns at once when asked).
class CountingTask : public ptask {
public:
    explicit CountingTask(const char* name, bool loop = true) : ptask(name), loop_(loop) {}
    // svc reads members of this class, so its thread has to be gone before they are destroyed. The
    // base destructor would be too late, as the derived part no longer exists by then.
    ~CountingTask() override {
        Stop();
        Join();
    }
    std::atomic<int> runs{0};
    std::atomic<bool> inside{false};
    // Points outside the task, so a test can still read the flag once the task is destroyed.
    std::atomic<bool>* finished = nullptr;  // set by svc as its last step

protected:
    int svc() override {
        ++runs;
        inside = true;
        while (loop_ && IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        inside = false;
        if (finished) *finished = true;
        return 0;
    }

private:
    bool loop_;
};

TEST(ptask, Names) {
    struct Case {
        std::string given;
        std::size_t length;
    } cases[] = {{"NetworkIO", 9}, {std::string(300, 'x'), 255}};
    for (const auto& c : cases) {
        CountingTask task(c.given.c_str());
        EXPECT_EQ(std::string(task.Name()).size(), c.length);
    }
    CountingTask nameless("");
    nameless.Start();
    EXPECT_NE(std::string(nameless.Name()).find("CountingTask"), std::string::npos);
}

TEST(ptask, StartTwiceRunsOneThread) {
    CountingTask task("t");
    EXPECT_EQ(task.Start(), 0);
    EXPECT_EQ(task.Start(), 0);
    EXPECT_TRUE(task.IsRunning());
    ASSERT_TRUE(testkit::waitFor([&] { return task.runs > 0; }));
    task.Stop();
    EXPECT_FALSE(task.IsRunning());
    ASSERT_TRUE(testkit::waitFor([&] { return !task.inside; }));
    EXPECT_EQ(task.runs.load(), 1);
}

TEST(ptask, DestructorReturnsOnlyAfterSvcEnded) {
    std::atomic<bool> finished{false};
    auto task = std::make_unique<CountingTask>("t");
    task->finished = &finished;
    task->Start();
    ASSERT_TRUE(testkit::waitFor([&] { return task->inside.load(); }));
    task.reset();
    EXPECT_TRUE(finished.load());
}

TEST(ptask, SvcReturningByItselfClearsTheFlag) {
    CountingTask task("t", false);
    task.Start();
    ASSERT_TRUE(testkit::waitFor([&] { return task.runs > 0 && !task.inside; }));
    EXPECT_TRUE(testkit::waitFor([&] { return !task.IsRunning(); }));
}

TEST(ptask, StopRightAfterStartIsNotLost) {
    for (int i = 0; i < 20; ++i) {
        // Stop may come before the new thread has entered svc. If the thread set the running flag
        // again on its way in, the loop would not end and the destructor would hang in Join.
        CountingTask task("t");
        task.Start();
        task.Stop();
        EXPECT_FALSE(task.IsRunning());
    }  // each destructor returns: the loop saw the stop
}

}  // namespace

namespace {

TEST(ptask, RestartAfterStopRunsAgain) {
    CountingTask task("t");
    task.Start();
    ASSERT_TRUE(testkit::waitFor([&] { return task.runs > 0; }));
    task.Stop();
    EXPECT_EQ(task.Start(), 0);  // waits for the first run's thread, then starts anew
    ASSERT_TRUE(testkit::waitFor([&] { return task.runs >= 2; }));
    EXPECT_TRUE(task.IsRunning());
}

}  // namespace
