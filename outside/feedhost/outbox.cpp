#include "outbox.h"

#include <cinttypes>
#include <cstdio>

#include "qvutility.h"

namespace feedhost {

Outbox::Outbox(std::function<bool(const Message&)> send, std::size_t capacity, std::string name)
    : send_(std::move(send)), capacity_(capacity == 0 ? 1 : capacity), name_(std::move(name)) {
    sender_ = std::thread([this] { run(); });
}

Outbox::~Outbox() {
    close();
}

void Outbox::post(Message message) {
    bool firstDrop = false;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        if (queue_.size() >= capacity_) {
            queue_.pop_front();
            ++dropped_;
            firstDrop = droppedSinceReport_++ == 0;
        }
        queue_.push_back(std::move(message));
    }
    wake_.notify_one();
    if (firstDrop)
        g_write_log(true, ".di.err",
                    "Feedhost::Outbox::post, " + name_ + " reads too slowly, dropping its oldest pushes");
}

void Outbox::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    if (sender_.joinable() && sender_.get_id() != std::this_thread::get_id()) sender_.join();
}

std::uint64_t Outbox::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

void Outbox::run() {
    for (;;) {
        Message message;
        std::uint64_t report = 0;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return closed_ || !queue_.empty(); });
            if (closed_) break;
            message = std::move(queue_.front());
            queue_.pop_front();
            // The client caught up: say how much it missed.
            if (queue_.empty() && droppedSinceReport_ > 0) {
                report = droppedSinceReport_;
                droppedSinceReport_ = 0;
            }
        }
        if (report > 0) {
            char text[160];
            std::snprintf(text, sizeof text, "Feedhost::Outbox::run, %s dropped %" PRIu64 " pushes",
                          name_.c_str(), report);
            g_write_log(true, ".di.err", text);
        }
        if (!send_(message)) {
            std::lock_guard lock(mutex_);
            closed_ = true;
            queue_.clear();
            break;
        }
    }
    std::lock_guard lock(mutex_);
    if (droppedSinceReport_ > 0) {
        char text[160];
        std::snprintf(text, sizeof text, "Feedhost::Outbox::run, %s dropped %" PRIu64 " pushes",
                      name_.c_str(), droppedSinceReport_);
        droppedSinceReport_ = 0;
        g_write_log(true, ".di.err", text);
    }
}

}  // namespace feedhost
