#pragma once
// Handling events on the UI thread until a state is reached, for the hands'
// own waits (system_input.cpp, x_input.cpp).

#include <algorithm>
#include <chrono>
#include <functional>

#include "ui/application.h"
#include "ui/event_wait.h"

namespace plat::systemInput {

// Handles events until `done` holds (true) or `timeout` has passed (false).
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        Application::processEvents();
        if (done()) return true;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero()) return false;
        waitForEventsAtMost(std::min(left, std::chrono::milliseconds(10)));
    }
}

}  // namespace plat::systemInput
