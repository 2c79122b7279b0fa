#pragma once
// Waiting on the UI thread for the next event, with a bound.

#include <chrono>

namespace plat {

// Handles the pending messages and events, first waiting for one when none
// is pending, but at most `most`: a loop that checks a state another thread
// may change without posting anything sleeps between events instead of
// waking every millisecond to look.
void waitForEventsAtMost(std::chrono::milliseconds most);

}  // namespace plat
