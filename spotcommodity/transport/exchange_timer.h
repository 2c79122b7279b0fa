#pragma once
// The timer thread: every 0.5 s a heartbeat that, while logged in, queues the
// server-time query every 3 s and the market-data query every second outside
// the server's quiet hours (16:00-18:59 and 04:00-08:59).

#include <cstdint>
#include <functional>

namespace spot {

// Starts the timer thread the first time it is called in the process.
void start_timer_thread_once();

// Replaces what start_timer_thread_once starts (tests install a recorder so
// no real timer thread ticks behind them); the once-only flag stays.
void set_timer_thread_starter(std::function<void()> starter);
bool timer_thread_started();

// One tick of the heartbeat (the timer's handler; tests call it directly).
void heartbeat_tick();

// Back to a fresh process: tick counter 0, first-query flag set (tests only).
void reset_heartbeat_for_test();

}  // namespace spot
