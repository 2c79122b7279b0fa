#include "beside_job.h"

#include <system_error>

namespace feedhost {

BesideJob::BesideJob(std::function<void()> job) : job_(std::move(job)) {}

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
    asked_ = true;
    wake_.notify_one();
    return true;
}

void BesideJob::stop() {
    std::thread worker;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        worker.swap(worker_);
    }
    wake_.notify_one();
    if (worker.joinable()) worker.join();
}

void BesideJob::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return asked_ || stopping_; });
        if (stopping_) return;
        asked_ = false;
        lock.unlock();
        job_();
        lock.lock();
    }
}

}  // namespace feedhost
