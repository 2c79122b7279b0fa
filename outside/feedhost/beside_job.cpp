/*
 * Runs the job on a lazily started worker thread. ask() sets a flag under the mutex and wakes
 * loop(), which waits for a lull, clears the flag and runs the job unlocked.
 */
#include "beside_job.h"

#include <algorithm>
#include <system_error>

namespace feedhost {

BesideJob::BesideJob(std::function<void()> job) : job_(std::move(job)) {}

BesideJob::BesideJob(std::function<void()> job, AfterCalls afterCalls)
    : job_(std::move(job)), afterCalls_(std::move(afterCalls)) {}

BesideJob::~BesideJob() { stop(); }

bool BesideJob::ask() {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    if (!worker_.joinable()) {
        try {
            worker_ = std::thread([this] { loop(); });
        } catch (const std::system_error&) {
            return false;
        }
    }
    // Only the first pending ask sets the time, so repeated asks cannot push the deferral limit
    // back.
    if (!asked_) askedAt_ = Clock::now();
    asked_ = true;
    wake_.notify_one();
    return true;
}

void BesideJob::stop() {
    std::thread worker;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Joined outside the lock, because loop() needs the mutex to see stopping_ and leave.
        worker.swap(worker_);
    }
    wake_.notify_one();
    if (worker.joinable()) worker.join();
}

bool BesideJob::awaitLull(std::unique_lock<std::mutex>& lock, Clock::time_point asked) {
    if (!afterCalls_.lastCall) return !stopping_;
    const Clock::time_point latest = asked + afterCalls_.longest;
    while (!stopping_) {
        // Read anew after each wake. With lull 50 ms and longest 200 ms, a call at 30 moves the
        // start to 80, but never past 200.
        const Clock::time_point quietFrom = afterCalls_.lastCall() + afterCalls_.lull;
        const Clock::time_point now = Clock::now();
        if (now >= quietFrom || now >= latest) return true;
        wake_.wait_until(lock, std::min(quietFrom, latest));
    }
    return false;
}

void BesideJob::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return asked_ || stopping_; });
        if (!awaitLull(lock, askedAt_)) return;
        // Cleared before the run, so an ask during it causes another run.
        asked_ = false;
        lock.unlock();
        job_();
        lock.lock();
    }
}

}  // namespace feedhost
