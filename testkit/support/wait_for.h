// Waiting in tests: poll a condition until it holds or a deadline passes.
//
// Tests wait for what they expect (a count reached, a pass finished), never
// for a fixed time. A test that must show that something does NOT happen
// waits for a later event that proves the system got past it (a worker's
// pass counter, a reply to a following request) rather than sleeping.
#pragma once

#include <chrono>
#include <thread>

namespace testkit {

// Calls `condition` every `step` until it returns true (result true) or
// `timeout` has passed (result false, after one last check).
template <class Condition>
bool waitFor(Condition&& condition, std::chrono::milliseconds timeout = std::chrono::seconds(5),
             std::chrono::milliseconds step = std::chrono::milliseconds(2)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return static_cast<bool>(condition());
        std::this_thread::sleep_for(step);
    }
    return true;
}

}  // namespace testkit
