#pragma once
// The thread of a run, whose stop may be asked from any thread as soon as
// the run starts, the run's own worker included. The stop source exists
// before the thread does: a std::jthread's own source is reached through
// the thread object, which start() moves into place only after the new
// thread may already be running, so a stop asked in that moment was lost
// (and the object was read while it was being written).
//
// Thread safety: start() and stopAndJoin() on the owner's thread;
// requestStop() from any thread.

#include <stop_token>
#include <thread>
#include <utility>

namespace evaldesk {

class RunWorker {
public:
    RunWorker() = default;
    RunWorker(const RunWorker&) = delete;
    RunWorker& operator=(const RunWorker&) = delete;
    ~RunWorker() { stopAndJoin(); }

    // Ends an earlier thread (asks it to stop, joins it), then runs
    // body(stop token) on a new one.
    template <class Body>
    void start(Body body) {
        stopAndJoin();
        m_stop = std::stop_source();
        m_thread = std::thread([body = std::move(body), token = m_stop.get_token()]() mutable { body(token); });
    }
    void requestStop() { m_stop.request_stop(); }
    void stopAndJoin() {
        if (!m_thread.joinable()) return;
        m_stop.request_stop();
        m_thread.join();
    }

private:
    std::stop_source m_stop;
    std::thread m_thread;
};

}  // namespace evaldesk
