#pragma once
// One job that the host runs on a thread of its own, beside the clients'
// calls: asked for any number of times, it runs once more after each ask,
// never twice at a time, and asks made while a run waits to start share
// that run (the job reads what is current when it starts).
//
// A job that can wait (a web round trip whose result is announced whenever
// it comes) may be told to let the clients' calls go first: each run then
// starts once no call has come for a lull, or when the longest deferral
// since its ask has passed, whichever is first.
//
// Thread safety: ask() and stop() may be called from any thread; the job
// runs on the worker's thread. After stop() no run starts (one waiting for
// its lull does not); stop() waits for the one running.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace feedhost {

class BesideJob {
public:
    using Clock = std::chrono::steady_clock;
    struct AfterCalls {
        // When the clients' last call came; empty: the job starts at once.
        std::function<Clock::time_point()> lastCall;
        std::chrono::milliseconds lull{0};
        std::chrono::milliseconds longest{0};
    };

    explicit BesideJob(std::function<void()> job);
    BesideJob(std::function<void()> job, AfterCalls afterCalls);
    ~BesideJob();
    BesideJob(const BesideJob&) = delete;
    BesideJob& operator=(const BesideJob&) = delete;

    // False when the job cannot run (stopped, or no thread to spare).
    bool ask();
    void stop();

private:
    void loop();
    // Waits, with the lock held by lock, for the clients' lull; false when
    // stopped meanwhile.
    bool awaitLull(std::unique_lock<std::mutex>& lock, Clock::time_point asked);

    const std::function<void()> job_;
    const AfterCalls afterCalls_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool asked_ = false;
    Clock::time_point askedAt_{};
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace feedhost
