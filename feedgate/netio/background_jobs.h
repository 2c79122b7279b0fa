#pragma once
// A worker thread of the network IO manager for the slow work that a
// market-status answer starts (web requests, SQL scripts, saves): the
// dispatcher files the job and returns, so it never waits for a web service
// while it holds g_criticalsection. A job filed while one of the same name
// is still waiting is dropped (one run serves both).
//
// Thread-safe. Jobs run one at a time, in the order filed, without any lock
// of the network layer held.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class BackgroundJobs {
public:
    BackgroundJobs();
    // Waits for the job under way, drops those still waiting (the next
    // start files them again) and ends the thread.
    ~BackgroundJobs();
    BackgroundJobs(const BackgroundJobs&) = delete;
    BackgroundJobs& operator=(const BackgroundJobs&) = delete;

    void Post(const std::string& name, std::function<void()> job);
    // Returns when no job waits or runs (tests, shutdown).
    void WaitIdle();
    // Jobs finished so far (tests wait for jobs, not for time).
    std::uint64_t Passes();

private:
    void run();

    std::mutex _mutex;
    std::condition_variable _wake, _idle;
    std::deque<std::pair<std::string, std::function<void()>>> _jobs;
    bool _running_job = false;
    bool _stop = false;
    std::uint64_t _passes = 0;
    std::thread _thread;
};
