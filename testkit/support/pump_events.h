// Handling events in window tests until a state is reached.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>

#include "ui/application.h"
#include "ui/event_wait.h"

namespace testkit {

// Handles the pending events, then checks `done`, until it holds (true) or
// `timeout` has passed (false). Between checks the thread sleeps until an
// event arrives, at most 10 ms so that a state another thread sets without
// posting anything is still seen: a loop that woke every millisecond to
// look cost each waiting test process several percent of a processor,
// mostly in the kernel, and a suite runs dozens of them at once.
inline bool pumpEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + timeout;
    for (;;) {
        plat::Application::processEvents();
        if (done()) return true;
        const auto left = ceil<milliseconds>(deadline - steady_clock::now());
        if (left <= milliseconds::zero()) return false;
        plat::waitForEventsAtMost(std::min(left, milliseconds(10)));
    }
}

}  // namespace testkit
