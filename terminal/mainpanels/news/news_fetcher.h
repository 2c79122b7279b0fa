#pragma once
// NewsFetcher: the news line's worker. A std::thread fetches the headline
// fragment over HTTP (libcurl, 20-second time-out, peers verified for
// https), cuts it into the three groups and hands them to `deliver`, then
// waits for the next period or the stop.
//
// Stopping: `stop` (and the destructor) raises the stop flag, wakes the
// wait and the transfer; the transfer's progress callback aborts it, so the
// thread ends at once even while a server stalls, never after the whole
// time-out.
//
// Threads: `deliver` runs on the worker thread; construction, `stop` and
// destruction on the owner's thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "news_fragment.h"

namespace newsbox {

class NewsFetcher {
public:
    using Deliver = std::function<void(NewsGroups)>;
    static constexpr std::chrono::seconds kPeriod{60};
    static constexpr long kTransferTimeoutSeconds = 20;

    // Starts the worker: the first fetch runs at once.
    NewsFetcher(std::string url, Deliver deliver, std::chrono::milliseconds period = kPeriod);
    ~NewsFetcher();
    NewsFetcher(const NewsFetcher&) = delete;
    NewsFetcher& operator=(const NewsFetcher&) = delete;

    // Ends the worker and joins it; later calls do nothing.
    void stop();
    // Fetches finished (delivered), for those who wait on a pass.
    int passes() const { return passes_.load(); }

private:
    void run();
    // One transfer; the body received (partial or empty after a failure).
    std::string fetchOnce();

    const std::string url_;
    const Deliver deliver_;
    const std::chrono::milliseconds period_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> passes_{0};
    std::mutex lock_;
    std::condition_variable wake_;
    // The transfer's multi handle while one runs (to wake its poll).
    void* activeMulti_ = nullptr;
    std::thread worker_;
};

}  // namespace newsbox
