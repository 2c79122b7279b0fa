#pragma once
// The one connection of the process: a thread that connects, signs in,
// reads frames and hands them to the receivers, and reconnects after a drop.

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "wirelink.h"

namespace wirelink {

class Link {
public:
    static Link& instance();

    void configure(const Settings& settings);
    void start();
    void stop();
    std::int32_t send(const std::uint8_t* frame, std::int32_t length);
    std::uint64_t addReceiver(Receiver receiver);
    void removeReceiver(std::uint64_t id);
    Status status() const;

private:
    Link() = default;
    void run();
    // One connection from connect to drop; true when it signed in.
    bool serve(int fd);
    void deliver(const std::uint8_t* frame, std::int32_t length);
    bool sendFrame(int fd, const std::vector<std::uint8_t>& frame);
    void waitBackoff(int ms);

    Settings settings_;
    bool configured_ = false;

    mutable std::mutex state_mutex_;  // settings, status, fd
    std::condition_variable wake_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    bool running_ = false;
    int fd_ = -1;
    bool signed_in_ = false;
    Status counts_;

    std::mutex write_mutex_;  // one frame at a time on the socket

    // Receivers; dispatch_mutex_ is held while they run so that removal
    // waits for a call in progress (except from the receive thread itself).
    std::mutex receivers_mutex_;
    std::recursive_mutex dispatch_mutex_;
    std::map<std::uint64_t, Receiver> receivers_;
    std::uint64_t next_id_ = 1;
};

}  // namespace wirelink
