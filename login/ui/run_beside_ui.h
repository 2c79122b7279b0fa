#pragma once
// A blocking call (a web exchange) run on a worker thread while the UI
// thread keeps handling messages, so the window stays responsive and its
// cancel button can raise the call's cancel flag. The caller keeps its
// window from starting a second call meanwhile.
//
// Threads: called on the UI thread; `call` runs on the worker and touches
// no window.

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "ui/application.h"

namespace login::ui {

template <class Result>
Result RunBesideUi(const std::function<Result()>& call) {
    Result result{};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = call();
        done = true;
    });
    while (!done) {
        plat::Application::processEvents();
        // Messages are looked at every few milliseconds: quick to the user,
        // idle to the processor.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
    return result;
}

}  // namespace login::ui
