/*
 * Runs named jobs on one thread, taking them from the front of a queue guarded by a mutex. The
 * lock is released while a job runs, so others can post meanwhile, and taken again to record that
 * it ended.
 */
#include "feedgate/netio/background_jobs.h"

#include <algorithm>

#include "feedgate/api/fault_report.h"

// The thread uses the mutex and flags at once, so `_thread` must stay the last member declared.
BackgroundJobs::BackgroundJobs() : _thread([this] { run(); }) {}

BackgroundJobs::~BackgroundJobs() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
}

void BackgroundJobs::Post(const std::string& name, std::function<void()> job) {
    if (!job) return;
    {
        std::lock_guard lock(_mutex);
        if (_stop) return;
        // The running job has already left the queue, so posting its name again queues another
        // run.
        const bool waiting = std::any_of(_jobs.begin(), _jobs.end(), [&](const auto& j) { return j.first == name; });
        if (waiting) return;
        _jobs.emplace_back(name, std::move(job));
    }
    _wake.notify_all();
}

void BackgroundJobs::WaitIdle() {
    std::unique_lock lock(_mutex);
    _idle.wait(lock, [this] { return _jobs.empty() && !_running_job; });
}

std::uint64_t BackgroundJobs::Passes() {
    std::lock_guard lock(_mutex);
    return _passes;
}

void BackgroundJobs::run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
        if (_stop) {
            _jobs.clear();
            break;
        }
        auto job = std::move(_jobs.front().second);
        _jobs.pop_front();
        _running_job = true;
        lock.unlock();
        try {
            job();
        } catch (...) {
            fgapi::reportDropped("BackgroundJobs::run");
            // A failed refresh is retried by the next market-status answer.
        }
        lock.lock();
        _running_job = false;
        // Jobs that threw are counted too.
        ++_passes;
        if (_jobs.empty()) _idle.notify_all();
    }
    _idle.notify_all();
}
