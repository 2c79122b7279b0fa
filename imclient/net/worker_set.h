#pragma once
// Worker threads of the web requests and transfers, one per job; finished
// ones are joined when the next starts, all of them by JoinAll.
//
// Threads: owned and called on the UI thread.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace utils {

class WorkerSet {
public:
    ~WorkerSet() { JoinAll(); }
    void Start(std::function<void()> job) {
        Reap(false);
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::thread thread([job = std::move(job), done] {
            job();
            *done = true;
        });
        workers_.push_back({std::move(thread), done});
    }
    void JoinAll() { Reap(true); }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void Reap(bool all) {
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (all || *it->done) {
                if (it->thread.joinable()) it->thread.join();
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::vector<Worker> workers_;
};

}  // namespace utils
