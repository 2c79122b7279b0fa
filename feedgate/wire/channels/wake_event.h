#pragma once
// The pause of a worker loop between two cycles: at most the given time,
// cut short when there is new work (a request filed, an answer that freed
// the lane), so that requests follow their answers without waiting out the
// pause.

#include <chrono>
#include <condition_variable>
#include <mutex>

class WakeEvent {
public:
    void notify() {
        {
            std::lock_guard lock(mutex_);
            set_ = true;
        }
        cv_.notify_all();
    }
    void waitFor(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, limit, [this] { return set_; });
        set_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool set_ = false;
};
