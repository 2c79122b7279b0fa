/*
 * Takes the same lock twice on one thread, through ScopedLock and through the data API's own lock,
 * and checks the texts a ScopedLock reports.
 */
#include <thread>

#include <gtest/gtest.h>

#include "feedgate/common/critical_section.h"

TEST(ScopedLock, KeepsItsDescriptionAndNestsOnOneThread) {
    qvmutex mutex;
    {
        ScopedLock outer("_rp_req_item_mutex", mutex, "svc", 0);
        ScopedLock inner("_rp_req_item_mutex", mutex, "_signalResponse", 7);
        EXPECT_EQ(outer.lockName(), "_rp_req_item_mutex");
        EXPECT_EQ(inner.place(), "_signalResponse");
        EXPECT_EQ(inner.flag(), 7u);
    }
    // Both sections are left: another thread can take the lock at once.
    bool taken = false;
    // A second thread is needed because the lock is reentrant: this thread would get it even with
    // a section still held. A section left held would show as a hang in join.
    std::thread other([&] {
        ScopedLock again("x", mutex, "other", 0);
        taken = true;
    });
    other.join();
    EXPECT_TRUE(taken);
}

TEST(ScopedLock, NullTextsAreEmpty) {
    qvmutex mutex;
    ScopedLock lock(nullptr, mutex, nullptr, 0);
    EXPECT_EQ(lock.lockName(), "");
    EXPECT_EQ(lock.place(), "");
}

TEST(CriticalSection, DataApiLockIsReentrant) {
    CTheCriticalSection::Owner a(g_criticalsection);
    CTheCriticalSection::Owner b(g_criticalsection);
    SUCCEED();
}
