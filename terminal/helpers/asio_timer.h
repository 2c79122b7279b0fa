#pragma once
// A periodic timer on a thread of its own: every `interval` seconds from
// Start it fires `tick` on that thread, at a fixed rate (a slow slot does not
// push later ticks back; one that overruns is followed by the next at once).
//
// Threads: Start/Stop from the owner's thread; slots run on the worker and
// must post to the UI thread for window work. Stop joins the worker, so a
// slot must never wait for the thread that calls Stop.

#include <memory>

#include <boost/signals2/signal.hpp>

class asio_timer {
public:
    asio_timer();
    ~asio_timer();
    asio_timer(const asio_timer&) = delete;
    asio_timer& operator=(const asio_timer&) = delete;

    void Start();
    // Stops the service, drops the timer and joins the worker; safe when
    // never started. A stopped timer is not started again.
    void Stop();

    void SetInterval(int seconds) { interval = seconds; }
    int Interval() const { return interval; }

    boost::signals2::signal<void()> tick;

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
    int interval = 1;
};
