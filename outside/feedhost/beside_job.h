#pragma once
// One job that the host runs on a thread of its own, beside the clients'
// calls: asked for any number of times, it runs once more after each ask,
// never twice at a time, and asks made while a run waits to start share
// that run (the job reads what is current when it starts).
//
// Thread safety: ask() and stop() may be called from any thread; the job
// runs on the worker's thread. After stop() no run starts; stop() waits for
// the one running.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace feedhost {

class BesideJob {
public:
    explicit BesideJob(std::function<void()> job);
    ~BesideJob();
    BesideJob(const BesideJob&) = delete;
    BesideJob& operator=(const BesideJob&) = delete;

    // False when the job cannot run (stopped, or no thread to spare).
    bool ask();
    void stop();

private:
    void loop();

    const std::function<void()> job_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool asked_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace feedhost
