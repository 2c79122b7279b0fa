#pragma once
// A period timer of the UI thread. The owner connects callbacks to its tick
// and starts it on a window: from then on the callbacks run on that UI
// thread once per period, until `Stop` or destruction; a tick never runs
// after either, even when its time had already come. A callback may stop or
// delete its own timer.
//
// Threads: UI thread only.

#include <functional>
#include <memory>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include "ui/types.h"

namespace plat {
class Window;
}

class QvTimer {
public:
    explicit QvTimer(unsigned period);
    ~QvTimer();
    QvTimer(const QvTimer&) = delete;
    QvTimer& operator=(const QvTimer&) = delete;

    boost::signals2::connection connect(const std::function<void()>& callback);

    // Arms the timer for the thread of that window (null: the calling
    // thread, which must be the UI thread); starting a running timer
    // restarts its period.
    void Start(plat::Handle window);
    void Start(plat::Window* window);
    void Stop();
    bool IsRunning() const { return running_; }
    unsigned GetPeriod() const { return period_; }

private:
    class Clock;
    void fire();

    unsigned period_;
    bool running_ = false;
    // Shared so that a tick in progress keeps the signal alive when a
    // callback deletes the timer.
    std::shared_ptr<boost::signals2::signal<void()>> tick_;
    std::unique_ptr<Clock> clock_;
};
