#pragma once
#include <chrono>
#include <functional>
#include <thread>

namespace wiretest {
// Polls until the condition holds or a generous deadline passes; the result
// says which. Never used to measure time.
inline bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
}  // namespace wiretest
