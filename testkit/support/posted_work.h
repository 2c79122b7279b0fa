// The UI thread's handled work, seen from outside the product: an event
// filter on the application, installed by the first call.
#pragma once

#include <cstdint>

namespace testkit {

// How many events the UI thread has handled so far, not counting input from
// the window system, timers' ticks and sockets' readiness: posted work of
// every kind (tasks, window messages, zero-delay timers, Qt's own posted
// events) and what its handling sends. Needs the application; before it
// exists, 0. UI thread only. Link testkit_posted_work.
std::uint64_t postedWorkHandled();

}  // namespace testkit
