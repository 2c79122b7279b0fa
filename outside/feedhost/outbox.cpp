#include "outbox.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

#include "qvutility.h"

namespace feedhost {

Outbox::Outbox(std::function<bool(const Message&)> send, std::function<bool()> busy, std::size_t capacity,
               std::string name)
    : send_(std::move(send)),
      busy_(std::move(busy)),
      capacity_(capacity == 0 ? 1 : capacity),
      name_(std::move(name)) {}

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
    if (firstDrop)
        g_write_log(true, ".di.err",
                    "Feedhost::Outbox::post, " + name_ + " reads too slowly, dropping its oldest pushes");
    pump();
}

void Outbox::writable() {
    pump();
}

void Outbox::close() {
    std::uint64_t report;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        queue_.clear();
        report = std::exchange(droppedSinceReport_, 0);
    }
    reportDrops(report);
}

std::uint64_t Outbox::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

std::size_t Outbox::queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void Outbox::reportDrops(std::uint64_t count) {
    if (count == 0) return;
    char text[160];
    std::snprintf(text, sizeof text, "Feedhost::Outbox, %s dropped %" PRIu64 " pushes", name_.c_str(), count);
    g_write_log(true, ".di.err", text);
}

// Whoever finds no one pumping hands messages over until the queue is empty
// or the transport is busy; a thread that finds a pump under way leaves its
// message to it, which sees the message before it stops.
void Outbox::pump() {
    {
        std::lock_guard lock(mutex_);
        if (pumping_ || closed_) return;
        pumping_ = true;
    }
    for (;;) {
        Message message;
        std::uint64_t report = 0;
        {
            std::lock_guard lock(mutex_);
            if (closed_ || queue_.empty() || (busy_ && busy_())) {
                pumping_ = false;
                return;
            }
            message = std::move(queue_.front());
            queue_.pop_front();
            // The client caught up: say how much it missed.
            if (queue_.empty()) report = std::exchange(droppedSinceReport_, 0);
        }
        reportDrops(report);
        if (!send_(message)) {
            std::lock_guard lock(mutex_);
            closed_ = true;
            queue_.clear();
            pumping_ = false;
            return;
        }
    }
}

}  // namespace feedhost
