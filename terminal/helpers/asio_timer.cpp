/*
 * Drives a steady_timer from an io_context that one worker thread runs. Each expiry fires tick and
 * then arms the next wait, which keeps run() from returning for lack of work. Stop() has to stop
 * the context before it joins, or the join would never end, and it drops the timer after the join
 * because the handler holds a reference to it.
 */
#include "terminal/helpers/asio_timer.h"

#include <chrono>
#include <system_error>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

struct asio_timer::Parts {
    boost::asio::io_context service;
    std::unique_ptr<boost::asio::steady_timer> timer;
    std::unique_ptr<std::thread> worker;
};

namespace {

void arm(boost::asio::steady_timer& timer, asio_timer& owner, boost::signals2::signal<void()>& tick,
         const int& interval) {
    timer.async_wait([&timer, &owner, &tick, &interval](const boost::system::error_code& error) {
        if (error) return;  // cancelled by Stop
        tick();
        // Counted from the old expiry, not from now: with an interval of 60, a slot started at 60
        // s and done at 65 s is still followed by a tick at 120 s.
        timer.expires_at(timer.expiry() + std::chrono::seconds(interval));
        arm(timer, owner, tick, interval);
    });
}

}  // namespace

asio_timer::asio_timer() : parts(std::make_unique<Parts>()) {}

asio_timer::~asio_timer() {
    Stop();
    tick.disconnect_all_slots();
}

void asio_timer::Start() {
    if (!parts->timer) {
        parts->timer = std::make_unique<boost::asio::steady_timer>(parts->service);
        parts->timer->expires_after(std::chrono::seconds(interval));
        // Armed before the worker starts so its run loop has work at once.
        arm(*parts->timer, *this, tick, interval);
    }
    if (!parts->worker) {
        parts->worker = std::make_unique<std::thread>([this] {
            boost::system::error_code error;
            parts->service.run(error);
            if (error) throw std::system_error(error);
        });
    }
}

void asio_timer::Stop() {
    parts->service.stop();
    if (parts->worker) {
        if (parts->worker->joinable()) parts->worker->join();
        parts->worker.reset();
    }
    if (parts->timer) {
        parts->timer->cancel();
        parts->timer.reset();
    }
}
