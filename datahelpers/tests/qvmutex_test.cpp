/*
 * Checks qvmutex both as a guarded number and as a lock: what its counting calls return, which way
 * its comparisons point, and that its holder can lock again.
 */
#include "datahelpers/qvmutex.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(QvmutexTest, GuardedValueOperations) {
    qvmutex m;
    EXPECT_EQ(m.Get(), 0);
    EXPECT_FALSE(m.IsLess(0));
    EXPECT_FALSE(m.IsGreater(0));

    EXPECT_EQ(m.Set(5), 5);
    // Increment and Decrement return the value from before the change, so Get is needed to see the
    // 6.
    EXPECT_EQ(m.Increment(), 5);
    EXPECT_EQ(m.Get(), 6);
    EXPECT_FALSE(m.IsLess(6));
    EXPECT_FALSE(m.IsGreater(6));
    EXPECT_TRUE(m.IsLess(5));     // 5 is below the value
    EXPECT_TRUE(m.IsGreater(7));  // the value is below 7

    EXPECT_EQ(m.Set(0), 0);
    EXPECT_EQ(m.Decrement(), 0);
    EXPECT_EQ(m.Get(), -1);  // no lower bound
    EXPECT_EQ(m.Set(7), 7);
}

// Each Lock is paired with its own Unlock, and the two guards on MutexX release in reverse order
// at the end of the scope.
TEST(QvmutexTest, HolderMayReenter) {
    qvmutex m;
    m.Lock();
    m.Lock();
    EXPECT_EQ(m.Get(), 0);  // would deadlock on a plain mutex
    m.Unlock();
    m.Unlock();

    MutexX x;
    GuardedLock<MutexX> outer(x);
    GuardedLock<MutexX> inner(x);
}

TEST(QvmutexTest, CountsFromManyThreads) {
    qvmutex m;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&m] {
            // A single lost update would leave the total below 4 * 10000.
            for (int i = 0; i < 10000; ++i) m.Increment();
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(m.Get(), 40000);
}

}  // namespace
